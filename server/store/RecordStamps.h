#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <algorithm>
#include <mutex>

namespace lumivale::server {

// A new row's id: a random UUID without braces.
inline QString newRecordId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The moment a row is written, in the one form the server writes moments in:
// UTC, ISO 8601 with milliseconds ("2026-01-31T09:15:00.250Z"), so that
// stamps sort as text. Each stamp is later than the one before it, by a
// millisecond if need be: lists come in the order their rows were made, and
// two rows made within one millisecond would otherwise fall back on their
// random ids. Rows written earlier without milliseconds still read: the ISO
// parsers take both forms.
inline QString recordStamp()
{
    static std::mutex guard;
    static qint64 last = 0;
    const std::lock_guard lock(guard);
    last = std::max(last + 1, QDateTime::currentMSecsSinceEpoch());
    return QDateTime::fromMSecsSinceEpoch(last, Qt::UTC).toString(Qt::ISODateWithMs);
}

} // namespace lumivale::server
