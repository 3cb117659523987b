#pragma once

#include "core/Result.h"
#include "server/store/SessionRepository.h"

#include <QJsonObject>

namespace lumivale::server {

// The SessionRecord as clients read it.
QJsonObject sessionToJson(const SessionRecordRow &row);

// The creation fields; fails with a message fit for the client.
Result<SessionDraft> sessionDraftFromJson(const QJsonObject &body);

// The completion fields; fails with a message fit for the client.
Result<SessionCompletion> sessionCompletionFromJson(const QJsonObject &body);

} // namespace lumivale::server
