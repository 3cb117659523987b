#pragma once

#include "client/api/ApiClient.h"
#include "tests/support/RecordingHttpServer.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>

namespace lumivale {

// The interface's HTTP client with one recording server on loopback as its
// assistant service and portal, an outbox of its own and "stored" as the
// stored token: what a screen's Qt Quick test puts behind the ApiClient singleton.
struct RecordedApiClient {
    RecordingHttpServer server;
    QTemporaryDir home;
    QNetworkAccessManager network;
    ApiClient api { ServiceAddresses { server.url(), QUrl(), server.url(), QUrl() }, &network,
        SessionOutbox(home.filePath(QStringLiteral("outbox"))),
        [] { return std::optional<QString>(QStringLiteral("stored")); } };
};

} // namespace lumivale
