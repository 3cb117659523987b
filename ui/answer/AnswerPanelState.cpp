/*
 * Turns the question, the answer blocks, the pause status and the font level into the texts,
 * tones, sizes and HTML that an answer panel shows. The setters ignore an unchanged value and
 * otherwise store it before they emit, so a listener already reads the new state. The pill and
 * waiting texts are not stored: they are worked out from m_pauseStatus on each call, and
 * speechStateChanged tells QML to ask again. Changes to the question or the answer also go through
 * updateCanCopy(), which signals only when the result differs.
 */
#include "ui/answer/AnswerPanelState.h"

#include <QColor>

#include <algorithm>
#include <utility>

namespace lumivale {

namespace {

// Keeps the alpha, which QColor::name() drops by default: half-transparent red gives roughly
// rgba(255,0,0,0.5).
QString cssColor(const QColor &color)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF());
}

} // namespace

AnswerPanelState::AnswerPanelState(QObject *parent)
    : QObject(parent)
{
    // The pill and the waiting line follow every input that picks them.
    connect(this, &AnswerPanelState::questionChanged, this, &AnswerPanelState::speechStateChanged);
    connect(this, &AnswerPanelState::generatingChanged, this, &AnswerPanelState::speechStateChanged);
    connect(this, &AnswerPanelState::pauseStatusChanged, this, &AnswerPanelState::speechStateChanged);
    // Text changes take a detour through a slot because speechStateChanged is wanted only when
    // hasAnswer() flips, not for each piece of text.
    connect(&m_blocks, &formatting::AnswerBlockModel::textChanged, this, &AnswerPanelState::onAnswerChanged);
}

void AnswerPanelState::setQuestion(const QString &question)
{
    if (m_question == question)
        return;
    m_question = question;
    emit questionChanged();
    updateCanCopy();
}

void AnswerPanelState::onAnswerChanged()
{
    emit answerChanged();
    // exchange() stores the new state and returns the old one. The first text turns false into
    // true and signals; text added after that compares true with true and stays silent.
    if (std::exchange(m_hadAnswer, hasAnswer()) != hasAnswer())
        emit speechStateChanged();
    updateCanCopy();
}

void AnswerPanelState::setGenerating(bool generating)
{
    if (m_generating == generating)
        return;
    m_generating = generating;
    emit generatingChanged();
}

void AnswerPanelState::setPauseStatus(const QString &status)
{
    if (m_pauseStatus == status)
        return;
    m_pauseStatus = status;
    emit pauseStatusChanged();
}

void AnswerPanelState::setHistory(QObject *object)
{
    // An object that is not an item model casts to null, which clears the history just as passing
    // null does.
    auto *history = qobject_cast<QAbstractItemModel *>(object);
    if (m_history == history)
        return;
    // Without this the old model would go on triggering pagingChanged after it was replaced.
    if (m_history)
        disconnect(m_history, nullptr, this, nullptr);
    m_history = history;
    if (m_history) {
        // Paging depends on the number of rows as well as on the index, so both kinds of change
        // share one signal. The index itself is not adjusted here when rows come or go.
        connect(m_history, &QAbstractItemModel::rowsInserted, this, &AnswerPanelState::pagingChanged);
        connect(m_history, &QAbstractItemModel::rowsRemoved, this, &AnswerPanelState::pagingChanged);
        connect(m_history, &QAbstractItemModel::modelReset, this, &AnswerPanelState::pagingChanged);
    }
    emit pagingChanged();
}

void AnswerPanelState::setHistoryIndex(int index)
{
    if (m_historyIndex == index)
        return;
    m_historyIndex = index;
    emit pagingChanged();
}

void AnswerPanelState::setStories(const QStringList &stories)
{
    if (m_stories == stories)
        return;
    m_stories = stories;
    emit storiesChanged();
}

QString AnswerPanelState::storiesText() const
{
    QStringList titles;
    for (const QString &title : m_stories) {
        // Blank titles are dropped before counting, so they affect neither the wording nor the
        // commas: "  My  trip ", "" and "Launch" give "From your stories: My trip, Launch", while
        // the first two alone give "From your story: My trip".
        if (const QString shown = title.simplified(); !shown.isEmpty())
            titles.append(shown);
    }
    if (titles.isEmpty())
        return {};
    return (titles.size() == 1 ? QStringLiteral("From your story: ") : QStringLiteral("From your stories: "))
        + titles.join(QStringLiteral(", "));
}

void AnswerPanelState::setFontLevel(int level)
{
    if (m_fontLevel == level)
        return;
    m_fontLevel = level;
    emit fontLevelChanged();
}

QString AnswerPanelState::questionIcon() const
{
    // Compares with the exact label text, so rewording "Question" in questionLabel() must be done
    // here too.
    return questionLabel() == QLatin1String("Question") ? QStringLiteral("💬") : QStringLiteral("💻");
}

QString AnswerPanelState::questionLabel() const
{
    // The match is case-sensitive: "Coding" anywhere in the question counts, "coding" does not.
    const bool fromScreen
        = m_question.contains(QLatin1String("Coding")) || m_question.contains(QLatin1String("Screen"));
    return fromScreen ? QStringLiteral("Screen Coding Problem") : QStringLiteral("Question");
}

QString AnswerPanelState::pillText() const
{
    if (m_pauseStatus == QLatin1String("pausing"))
        return QStringLiteral("Pause detected · answering in 2s...");
    if (m_pauseStatus == QLatin1String("speaking"))
        return QStringLiteral("Listening to speech... (pause 2s to answer)");
    if (m_pauseStatus == QLatin1String("triggered"))
        return QStringLiteral("Generating answer...");
    // An empty or unknown status ends here and reads as plain listening.
    return QStringLiteral("Listening live · pause 2s to answer");
}

QString AnswerPanelState::pillTone() const
{
    // "triggered" is handled here because waitingTone() knows only the two states before an
    // answer; its empty result means idle, which the pill shows as green.
    if (m_pauseStatus == QLatin1String("triggered"))
        return QStringLiteral("purple");
    const QString tone = waitingTone();
    return tone.isEmpty() ? QStringLiteral("green") : tone;
}

QString AnswerPanelState::waitingTone() const
{
    if (m_pauseStatus == QLatin1String("pausing"))
        return QStringLiteral("amber");
    if (m_pauseStatus == QLatin1String("speaking"))
        return QStringLiteral("cyan");
    return {};
}

bool AnswerPanelState::pillPulsing() const
{
    return m_pauseStatus == QLatin1String("pausing") || m_pauseStatus == QLatin1String("triggered");
}

QString AnswerPanelState::waitingText() const
{
    if (m_pauseStatus == QLatin1String("pausing"))
        return QStringLiteral("Pause detected · generating answer in 2s...");
    if (m_pauseStatus == QLatin1String("speaking"))
        return QStringLiteral("Listening to speech... (pause 2s to answer)");
    return QStringLiteral("Listening live for question from interviewer (pause 2s to answer)...");
}

qreal AnswerPanelState::bodySize() const
{
    // Each level adds 1.5 to the size, and the floor keeps low levels readable: level 2 gives 16,
    // level -2 gives exactly 10, and anything lower stays at 10.
    return std::max(10.0, 13 + 1.5 * m_fontLevel);
}

qreal AnswerPanelState::headingSize() const
{
    return std::max(11.0, 14 + 1.5 * m_fontLevel);
}

qreal AnswerPanelState::codeSize() const
{
    // Code grows more slowly than the body, by 1.2 a level: level -2 gives 9.6, and level -3 would
    // give 8.4 but is held at 9.5.
    return std::max(9.5, 12 + 1.2 * m_fontLevel);
}

qreal AnswerPanelState::questionSize() const
{
    return std::max(11.0, 13.5 + 1.5 * m_fontLevel);
}

QString AnswerPanelState::copyText() const
{
    if (m_question.isEmpty())
        return answer();
    // Both texts go into one arg() call, so a "%2" inside the question is copied as it is and not
    // replaced by the answer.
    return QStringLiteral("Question: %1\n\nAnswer: %2").arg(m_question, answer());
}

void AnswerPanelState::toggleFeedback(const QString &mark)
{
    // Choosing the current mark again clears it; choosing another replaces it, so at most one mark
    // is set.
    m_feedback = m_feedback == mark ? QString() : mark;
    emit feedbackChanged();
}

void AnswerPanelState::toggleExpanded()
{
    m_expanded = !m_expanded;
    emit expandedChanged();
}

QString AnswerPanelState::formSource(int kind) const
{
    using formatting::BlockKind;
    // There is no default case: paragraphs and numbers outside the enum both leave the switch and
    // get the paragraph form, so a block always has a file to load.
    switch (BlockKind(kind)) {
    case BlockKind::Paragraph:
        break;
    case BlockKind::Heading:
        return QStringLiteral("HeadingForm.qml");
    case BlockKind::Star:
        return QStringLiteral("StarForm.qml");
    case BlockKind::Numbered:
        return QStringLiteral("NumberedForm.qml");
    case BlockKind::Bullet:
        return QStringLiteral("BulletForm.qml");
    case BlockKind::Code:
        return QStringLiteral("CodeForm.qml");
    }
    return QStringLiteral("ParagraphForm.qml");
}

QString AnswerPanelState::toneName(int tone) const
{
    using formatting::Tone;
    // As in formSource(), a number that matches no tone falls through to "plain".
    switch (Tone(tone)) {
    case Tone::Plain:
        break;
    case Tone::Amber:
        return QStringLiteral("amber");
    case Tone::Sky:
        return QStringLiteral("sky");
    case Tone::Green:
        return QStringLiteral("green");
    case Tone::Purple:
        return QStringLiteral("purple");
    }
    return QStringLiteral("plain");
}

QString AnswerPanelState::richText(const QVariantList &spans, const QColor &strong, const QColor &code,
    const QColor &codeBackground, const QString &monoFamily) const
{
    using formatting::SpanKind;
    QString html;
    for (const QVariant &item : spans) {
        const QVariantMap span = item.toMap();
        // Escaped before any tag is added, so a "<" in an answer shows as a character and cannot
        // open markup of its own.
        const QString text = span.value(QStringLiteral("text")).toString().toHtmlEscaped();
        // Through QML the kind arrives as a number.
        switch (SpanKind(span.value(QStringLiteral("kind")).toInt())) {
        case SpanKind::Plain:
            html += text;
            break;
        case SpanKind::Bold:
            // name() gives #rrggbb, so any transparency of the strong colour is lost; only the
            // code background keeps its alpha, through cssColor().
            html += QStringLiteral("<b style=\"color:%1\">%2</b>").arg(strong.name(), text);
            break;
        case SpanKind::Code:
            // The non-breaking spaces widen the coloured background a little on both sides of the
            // code. The text is filled in by the last arg() call, so percent signs in it are not
            // taken for placeholders.
            html += QStringLiteral("<span style=\"font-family:'%1'; font-size:%2px; color:%3; "
                                   "background-color:%4\">&nbsp;%5&nbsp;</span>")
                        .arg(monoFamily.toHtmlEscaped())
                        .arg(inlineCodeSize)
                        .arg(code.name(), cssColor(codeBackground), text);
            break;
        case SpanKind::Emphasis:
            html += QStringLiteral("<span style=\"font-weight:600\">%1</span>").arg(text);
            break;
        }
    }
    return html;
}

void AnswerPanelState::updateCanCopy()
{
    // m_canCopy holds the value last announced, not the one to read: canCopy() is asked afresh,
    // and the signal goes out only when the two differ. Any new input to canCopy() needs a call to
    // this method.
    if (m_canCopy == canCopy())
        return;
    m_canCopy = canCopy();
    emit canCopyChanged();
}

} // namespace lumivale
