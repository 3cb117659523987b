/*
 * Counts timer ticks for the displayed time, while a separate elapsed timer measures the real
 * milliseconds.
 */
#include "ui/live/SessionClock.h"

#include "ui/live/HudRules.h"

namespace lumivale {

SessionClock::SessionClock(QObject *parent)
    : QObject(parent)
{
    m_since.start();
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, [this] {
        // Taken before the count moves on, to compare: from 99:59 to 100:00 it grows from "00:00"
        // to "000:00".
        const QString widest = widestText();
        ++m_seconds;
        emit secondsChanged();
        if (widestText() != widest)
            emit widestTextChanged();
    });
    m_tick.start();
}

QString SessionClock::text() const
{
    return HudRules::elapsedText(m_seconds);
}

QString SessionClock::widestText() const
{
    QString widest = text();
    for (QChar &c : widest) {
        if (c.isDigit())
            c = QLatin1Char('0');
    }
    return widest;
}

} // namespace lumivale
