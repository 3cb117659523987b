#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace lumivale::server {

// A new row's id: a random UUID without braces.
inline QString newRecordId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The one form the server writes a moment in: UTC, ISO 8601 with
// milliseconds ("2026-01-31T09:15:00.250Z"), so that stamps sort as text.
// Rows written earlier without milliseconds still read: the ISO parsers take
// both forms.
inline QString recordStamp(const QDateTime &moment = QDateTime::currentDateTimeUtc())
{
    return moment.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace lumivale::server
