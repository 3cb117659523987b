#pragma once

#include <QString>

namespace lumivale::server::servermessage {

// The JSON text messages the socket sends, field names as the client reads them.
QString transcript(const QString &text, const QString &speaker, bool isFinal);
QString pauseStatus(const QString &status);
QString questionDetected(const QString &text, const QString &speaker);
QString llmToken(const QString &token);
QString llmEnd();
QString providerUnavailable(const QString &message);

} // namespace lumivale::server::servermessage
