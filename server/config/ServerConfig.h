#pragma once

#include "core/Result.h"
#include "server/config/TurnSettings.h"
#include "server/http/HttpLimits.h"
#include "server/providers/ProviderConfig.h"

#include <QByteArray>
#include <QHostAddress>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace lumivale::server {

// Everything the server is told at start. Command-line options win over
// environment variables, which win over the defaults.
struct ServerConfig {
    QHostAddress listenAddress = QHostAddress::LocalHost;
    quint16 port = 8787;
    QString dataDir;
    QString database; // a postgresql:// URL or a SQLite file path
    QString jwtKeyFile; // where the signing key is read from (or made)
    bool jwtKeyFileGiven = false; // named by the operator: must exist
    QByteArray jwtSecret; // the key itself, when given by the environment
    QUrl publicUrl; // how browsers reach us; https marks cookies Secure
    QList<QHostAddress> trustedProxies; // whose X-Forwarded-For names the client
    QString tlsCertificateFile;
    QString tlsKeyFile;
    ProviderConfig providers;
    HttpLimits httpLimits;
    int accountsPerAddressPerHour = 10;
    int maxPendingPasswordHashes = 16; // waiting or running; more answer 503
    int maxRealtimeSocketsPerUser = 4; // the oldest is closed when one more opens
    qint64 maxRealtimeSendQueueBytes = 1 << 20; // unsent; a client that lets more wait is closed
    TurnSettings turns; // the interviewer's silence that ends a turn
};

// args includes the program name, as QCoreApplication::arguments() gives it.
Result<ServerConfig> parseServerConfig(const QStringList &args, const QProcessEnvironment &env);

} // namespace lumivale::server
