#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace lumivale::SessionCards {

// What a session card shows, from one SessionRecord.
QString dateText(const QString &createdAt);
QString badgeText(const QString &companyName);
QString usageText(double durationSeconds);
bool isMock(const QString &mode);

// The sessions to show: those matching the search (trimmed, ignoring case,
// in company, title or job description), by creation time.
QVariantList shownSessions(const QVariantList &sessions, const QString &search, bool newestFirst);

// Pull-to-refresh: the strip's height for a pointer moved `distance` px
// down from where it was pressed. A mouse must first move 8 px, so that a
// click is not a pull.
enum class Pointer { Touch, Mouse };
double pullDistance(double distance, Pointer pointer, bool listAtTop);
inline constexpr double releaseToRefreshDistance = 40;

} // namespace lumivale::SessionCards
