#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace lumivale {

// How the interface reads the portal's and the service's answers. Pure
// functions, apart from the network, so that each rule is checked alone.
namespace PortalRecords {

// A session that was already held: completed, with a duration, or with a
// transcript (or snippet) that is more than white space.
bool isUsedSession(const QJsonObject &session);

// One SessionRecord with the list's defaults filled in; an empty text
// counts as absent. Members the portal sends beyond these are kept.
QVariantMap sessionWithDefaults(const QJsonObject &session, const QDateTime &now);

// The sessions still to be held, each with its defaults, in the portal's order.
QVariantList listableSessions(const QJsonArray &sessions, const QDateTime &now);

// The id of the resume to preselect: the first active one, else the first;
// empty for an empty list.
QString preselectedResumeId(const QJsonArray &resumes);
QString preselectedDocumentId(const QJsonArray &documents);

// The id of a newly created session: "session_id", else "id".
std::optional<QString> createdSessionId(const QJsonObject &body);

// A practice answer's evaluation: "score" only when the answer carries a
// number (a missing one must not read as 0), the STAR parts and the feedback.
QVariantMap practiceEvaluation(const QJsonObject &body);

// Whole seconds since a screen opened, rounded, at least 1.
int completionDurationSeconds(qint64 elapsedMs);

} // namespace PortalRecords

} // namespace lumivale
