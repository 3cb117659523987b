/*
 * Makes the random suffixes, entry ids and clock labels from the system clock and Qt's global
 * random generator.
 */
#include "client/realtime/EntryStamps.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QTime>

namespace lumivale::realtime {

QString randomBase36(int n)
{
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QString text(n, Qt::Uninitialized);
    for (QChar &c : text)
        c = QLatin1Char(digits[QRandomGenerator::global()->bounded(36)]);
    return text;
}

QString newEntryId()
{
    // The tail has 36³ = 46656 possible values, so two ids made within one millisecond rarely
    // clash.
    return QString::number(QDateTime::currentMSecsSinceEpoch()) + randomBase36(3);
}

QString timeStamp()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm"));
}

} // namespace lumivale::realtime
