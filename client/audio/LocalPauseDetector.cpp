/*
 * Collects phrases and restarts a countdown with each one; when it runs out, the joined text is
 * either handed on as a question or discarded with a return to idle. Only a finished countdown or
 * a reset empties the list, so a question spoken in parts arrives whole.
 */
#include "client/audio/LocalPauseDetector.h"

#include <array>

namespace lumivale::audio {

LocalPauseDetector::LocalPauseDetector(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(pauseMs);
    connect(&m_timer, &QTimer::timeout, this, &LocalPauseDetector::pauseElapsed);
}

void LocalPauseDetector::addPhrase(const QString &phrase)
{
    m_pending.append(phrase);
    emit statusChanged(QStringLiteral("pausing"));
    m_timer.start();
}

void LocalPauseDetector::reset()
{
    m_timer.stop();
    m_pending.clear();
}

bool LocalPauseDetector::looksLikeQuestion(const QString &text)
{
    static const std::array<const char *, 12> openers { "can", "could", "how", "what", "why", "tell",
        "explain", "describe", "who", "where", "when", "difference" };
    if (text.endsWith(u'?'))
        return true;
    for (const char *opener : openers) {
        if (text.startsWith(QLatin1String(opener), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void LocalPauseDetector::pauseElapsed()
{
    const QString joined = m_pending.join(u' ').trimmed();
    // Emptied before the signals, so a phrase added by a directly connected handler counts towards
    // the next question.
    m_pending.clear();
    emit statusChanged(QStringLiteral("triggered"));
    if (looksLikeQuestion(joined))
        emit questionReady(joined);
    else
        emit statusChanged(QStringLiteral("idle"));
}

} // namespace lumivale::audio
