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
    setShownAnswer(QString());
    m_inProgress = true;
    setLiveGenerating(true);
}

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
        showLiveStatus(m_accumulator);
        setLiveStreamingToken(token);
        m_pendingText.clear();
        return;
    }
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
    showLiveStatus(m_accumulator);
    if (!m_pendingText.isEmpty()) {
        setLiveStreamingToken(m_pendingText.right(1));
        m_pendingText.clear();
    }
}

QString AnswerStream::end()
{
    return finish(m_accumulator);
}

QString AnswerStream::fail(const QString &text)
{
    return finish(text);
}

QString AnswerStream::finish(const QString &answer)
{
    m_accumulator = answer;
    cancelRefresh();
    m_inProgress = false;
    setLiveGenerating(false);
    setLiveStreamingToken(std::nullopt);
    showLiveStatus(answer);
    return answer;
}

void AnswerStream::discard()
{
    cancelRefresh();
    m_accumulator.clear();
    showLiveStatus(QString());
    setLiveStreamingToken(QString());
}

void AnswerStream::showLiveStatus(const QString &text)
{
    if (m_followsLive)
        setShownAnswer(text);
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
    setShownAnswer(statusText);
    setShownStreamingToken(std::nullopt);
}

void AnswerStream::showNewest(const QString &storedAnswer)
{
    m_followsLive = true;
    setShownStreamingToken(std::nullopt);
    if (m_inProgress) {
        setShownAnswer(m_accumulator);
        setShownGenerating(m_liveGenerating);
        return;
    }
    m_accumulator = storedAnswer;
    m_liveGenerating = false;
    setShownAnswer(storedAnswer);
    setShownGenerating(false);
}

void AnswerStream::showOlder(const QString &storedAnswer)
{
    m_followsLive = false;
    setShownStreamingToken(std::nullopt);
    setShownAnswer(storedAnswer);
    setShownGenerating(false);
}

void AnswerStream::clear()
{
    m_followsLive = true;
    m_accumulator.clear();
    setShownAnswer(QString());
    setShownStreamingToken(std::nullopt);
    setLiveGenerating(false);
}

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
