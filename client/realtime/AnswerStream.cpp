/*
 * Collects an answer's tokens and passes them to the display at a limited rate. The live side
 * gathers text in m_accumulator whatever is on screen; the shown side is what the listener is told
 * about, and m_followsLive decides whether the first reaches the second. An answer goes from
 * begin() through appendToken() to end() or fail(), while showOlder() and showNewest() detach and
 * reattach the display without stopping it.
 */
#include "client/realtime/AnswerStream.h"

namespace lumivale::realtime {

AnswerStream::AnswerStream(ChangeListener changed)
    : m_changed(std::move(changed))
{
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_refreshTimer, &QTimer::timeout, [this] { refresh(); });
}

void AnswerStream::begin()
{
    cancelRefresh();
    m_followsLive = true;
    m_accumulator.clear();
    replaceShownAnswer(QString(), true);
    m_inProgress = true;
    setLiveGenerating(true);
}

// Works without begin() too, by marking the answer as in progress itself. The first token is shown
// at once; later ones wait until refreshMs has passed since the last refresh.
void AnswerStream::appendToken(const QString &token)
{
    if (!m_inProgress) {
        m_inProgress = true;
        setLiveGenerating(true);
    }
    const bool first = m_accumulator.isEmpty();
    m_accumulator += token;
    m_pendingText += token;
    if (first) {
        m_sinceRefresh.start();
        showLiveAnswer();
        setLiveStreamingToken(token);
        m_pendingText.clear();
        return;
    }
    // The running timer will show this token as well, since its text is already in both buffers.
    if (m_refreshTimer.isActive())
        return;
    const qint64 waited = m_sinceRefresh.isValid() ? m_sinceRefresh.elapsed() : refreshMs;
    if (waited >= refreshMs)
        refresh();
    else
        m_refreshTimer.start(refreshMs - int(waited));
}

void AnswerStream::refresh()
{
    m_sinceRefresh.start();
    showLiveAnswer();
    if (!m_pendingText.isEmpty()) {
        // Several tokens may have gathered, so only the last character is announced as the token;
        // the full text went out through showLiveAnswer().
        setLiveStreamingToken(m_pendingText.right(1));
        m_pendingText.clear();
    }
}

QString AnswerStream::end()
{
    return finish();
}

QString AnswerStream::fail(const QString &text)
{
    m_accumulator = text;
    // The error text is no continuation of what is shown, so this forces a replacement instead of
    // an append.
    m_shownIsLive = false;
    return finish();
}

// The pending refresh is cancelled first, so none fires after the end; showLiveAnswer() then
// delivers the text it would have shown.
QString AnswerStream::finish()
{
    cancelRefresh();
    m_inProgress = false;
    setLiveGenerating(false);
    setLiveStreamingToken(std::nullopt);
    showLiveAnswer();
    return m_accumulator;
}

// Leaves m_inProgress alone: the next token finds an empty accumulator and is shown at once like a
// first one.
void AnswerStream::discard()
{
    cancelRefresh();
    m_accumulator.clear();
    if (m_followsLive)
        replaceShownAnswer(QString(), true);
    setLiveStreamingToken(QString());
}

void AnswerStream::showLiveStatus(const QString &text)
{
    if (m_followsLive)
        replaceShownAnswer(text, false);
}

// Appends only the new tail, which is right only while the shown text is a prefix of
// m_accumulator; m_shownIsLive vouches for that. With "Hel" shown and "Hello" gathered, it appends
// "lo" and sets m_grewFrom to 3.
void AnswerStream::showLiveAnswer()
{
    if (!m_followsLive)
        return;
    const qsizetype from = m_shownAnswer.size();
    if (!m_shownIsLive || from > m_accumulator.size())
        return replaceShownAnswer(m_accumulator, true);
    if (from == m_accumulator.size())
        return;
    m_shownAnswer.append(QStringView(m_accumulator).sliced(from));
    m_grewFrom = from;
    m_changed(Shown::Answer);
    // The offset holds only during the callback; -1 afterwards marks a later change as a full
    // replacement.
    m_grewFrom = -1;
}

void AnswerStream::setLiveGenerating(bool generating)
{
    m_liveGenerating = generating;
    if (m_followsLive)
        setShownGenerating(generating);
}

void AnswerStream::setLiveStreamingToken(std::optional<QString> token)
{
    if (m_followsLive)
        setShownStreamingToken(std::move(token));
}

void AnswerStream::beginScreenRead(const QString &statusText)
{
    m_followsLive = true;
    setLiveGenerating(true);
    // Marked as not live, so the next live text replaces the status instead of being appended to
    // it.
    replaceShownAnswer(statusText, false);
    setShownStreamingToken(std::nullopt);
}

void AnswerStream::showNewest(const QString &storedAnswer)
{
    m_followsLive = true;
    setShownStreamingToken(std::nullopt);
    // While an answer is still arriving, the stored text is ignored in favour of what has been
    // gathered so far.
    if (m_inProgress) {
        replaceShownAnswer(m_accumulator, true);
        setShownGenerating(m_liveGenerating);
        return;
    }
    m_accumulator = storedAnswer;
    m_liveGenerating = false;
    replaceShownAnswer(storedAnswer, true);
    setShownGenerating(false);
}

// Tokens go on gathering unseen after this, and m_liveGenerating keeps its value for showNewest()
// to restore.
void AnswerStream::showOlder(const QString &storedAnswer)
{
    m_followsLive = false;
    setShownStreamingToken(std::nullopt);
    replaceShownAnswer(storedAnswer, false);
    setShownGenerating(false);
}

void AnswerStream::clear()
{
    m_followsLive = true;
    m_accumulator.clear();
    replaceShownAnswer(QString(), true);
    setShownStreamingToken(std::nullopt);
    setLiveGenerating(false);
}

// Keeps m_pendingText, unlike cancelRefresh(), so a later refresh can still announce it.
void AnswerStream::stopRefresh()
{
    m_refreshTimer.stop();
}

void AnswerStream::cancelRefresh()
{
    m_refreshTimer.stop();
    m_pendingText.clear();
}

void AnswerStream::setShownAnswer(const QString &text)
{
    replaceShownAnswer(text, false);
}

void AnswerStream::replaceShownAnswer(const QString &text, bool live)
{
    // Set before the comparison, because equal text can still change between live and not live.
    m_shownIsLive = live;
    if (m_shownAnswer == text)
        return;
    m_shownAnswer = text;
    m_changed(Shown::Answer);
}

void AnswerStream::setShownGenerating(bool generating)
{
    if (m_shownGenerating == generating)
        return;
    m_shownGenerating = generating;
    m_changed(Shown::Generating);
}

void AnswerStream::setShownStreamingToken(std::optional<QString> token)
{
    // The panel scrolls on every new token, even a repeated character.
    m_shownStreamingToken = std::move(token);
    m_changed(Shown::StreamingToken);
}

} // namespace lumivale::realtime
