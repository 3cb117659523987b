/*
 * Answers model and speech requests from the rules and transcripts that the constructors read out
 * of the fixture. complete() has ruleFor() choose a rule, then cuts its answer into pieces for a
 * timer-driven stream, or returns a failing stream when no rule fits or the rule holds an error.
 * transcribe() returns a job that draws the next transcript only when it answers. Results come
 * from the event loop, so a caller can connect its slots after the call. A transcription job calls
 * back into its provider, which must therefore outlive any job still waiting to answer.
 */
#include "server/providers/ScriptedProviders.h"

#include "server/providers/UnavailableProviders.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

namespace lumivale::server {

namespace {

// A key absent from the fixture arrives here as an empty pattern, which matches every text: a rule
// without "match" accepts any question.
QRegularExpression caseInsensitive(const QString &pattern)
{
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
}

// Words with their trailing blanks, so the pieces join back to the answer.
QStringList wordPieces(const QString &answer)
{
    QStringList pieces;
    // The second alternative is reached only by blanks at the very start, which no word precedes:
    // "  Hi there" becomes "  ", "Hi " and "there".
    static const QRegularExpression word(QStringLiteral("\\S+\\s*|\\s+"));
    for (auto it = word.globalMatch(answer); it.hasNext();)
        pieces.append(it.next().captured());
    return pieces;
}

// Emits one piece per timer tick and uses one further tick for finished(), so two pieces take
// three ticks. An empty answer has no pieces and goes straight to finished() with empty text.
class ScriptedStream final : public LlmStream {
public:
    ScriptedStream(QStringList pieces, int intervalMs, QObject *parent)
        : LlmStream(parent)
        , m_pieces(std::move(pieces))
    {
        m_timer.setInterval(intervalMs);
        connect(&m_timer, &QTimer::timeout, this, &ScriptedStream::next);
        m_timer.start();
    }
    // The timer is the only source of signals here, so stopping it silences the stream.
    void abort() override { m_timer.stop(); }

private:
    void next()
    {
        if (m_index == m_pieces.size()) {
            m_timer.stop();
            emit finished(m_pieces.join(QString()));
            return;
        }
        emit token(m_pieces.at(m_index++));
    }

    QStringList m_pieces;
    qsizetype m_index = 0;
    QTimer m_timer;
};

// Takes its transcript only as it answers: a transcription broken off (the
// speaker went on talking) uses none of the fixture's lines.
class ScriptedTranscription final : public SttJob {
public:
    ScriptedTranscription(std::function<QJsonValue()> take, QObject *parent)
        : SttJob(parent)
    {
        // With the job as context object, the call is dropped if the job is deleted before the
        // event loop gets to it.
        QTimer::singleShot(0, this, [this, take = std::move(take)] {
            if (m_aborted)
                return;
            // An object entry is a failure and anything else a transcript; an entry that is
            // neither object nor string reads as empty text.
            const QJsonValue entry = take();
            if (entry.isObject())
                emit failed(entry.toObject().value(u"error").toString());
            else
                emit finished(entry.toString());
        });
    }
    void abort() override { m_aborted = true; }

private:
    bool m_aborted = false;
};

} // namespace

ScriptedLanguageModel::ScriptedLanguageModel(const QJsonObject &section)
    : m_pieceIntervalMs(section.value(u"piece_interval_ms").toInt(0))
{
    for (const QJsonValue &value : section.value(u"rules").toArray()) {
        const QJsonObject rule = value.toObject();
        Rule parsed { caseInsensitive(rule.value(u"match").toString()),
            caseInsensitive(rule.value(u"system").toString()), std::nullopt, rule.value(u"answer").toString(),
            rule.value(u"error").toString() };
        // Only a JSON boolean narrows the rule. Without one, image stays unset and the rule takes
        // requests with and without a picture.
        if (rule.value(u"image").isBool())
            parsed.image = rule.value(u"image").toBool();
        m_rules.append(std::move(parsed));
    }
}

const ScriptedLanguageModel::Rule *ScriptedLanguageModel::ruleFor(const QList<ChatMessage> &messages) const
{
    const ChatMessage *system = nullptr;
    const ChatMessage *lastUser = nullptr;
    // Later messages overwrite earlier ones, so the last of each role is what the rules see.
    for (const ChatMessage &message : messages) {
        if (message.role == u"system")
            system = &message;
        else if (message.role == u"user")
            lastUser = &message;
    }
    const QString question = lastUser ? lastUser->content : QString();
    const bool hasImage = lastUser && !lastUser->imageJpeg.isEmpty();
    // Fixture order decides: a broad rule placed before a narrow one hides it.
    for (const Rule &rule : m_rules) {
        if (rule.image && *rule.image != hasImage)
            continue;
        // A rule that asks for a system prompt cannot match a request that has none.
        if (!rule.system.pattern().isEmpty() && !(system && rule.system.match(system->content).hasMatch()))
            continue;
        if (rule.match.match(question).hasMatch())
            return &rule;
    }
    return nullptr;
}

LlmStream *ScriptedLanguageModel::complete(
    const QString &, const QList<ChatMessage> &messages, QObject *parent)
{
    const Rule *rule = ruleFor(messages);
    if (!rule)
        return makeFailedLlmStream(
            QStringLiteral("The scripted fixture has no answer for this request."), parent);
    // An error wins over an answer when a rule carries both.
    if (!rule->error.isEmpty())
        return makeFailedLlmStream(rule->error, parent);
    return new ScriptedStream(wordPieces(rule->answer), m_pieceIntervalMs, parent);
}

ScriptedSpeechToText::ScriptedSpeechToText(const QJsonObject &section)
    : m_transcripts(section.value(u"transcripts").toArray())
{
}

SttJob *ScriptedSpeechToText::transcribe(const QByteArray &, const QString &, QObject *parent)
{
    // Jobs share m_next, so transcripts go out in the order in which jobs answer. Past the end,
    // the value is an empty string rather than an object, so the job finishes instead of failing.
    return new ScriptedTranscription(
        [this] { return m_next < m_transcripts.size() ? m_transcripts.at(m_next++) : QJsonValue(QString()); },
        parent);
}

} // namespace lumivale::server
