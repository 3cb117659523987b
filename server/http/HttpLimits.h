#pragma once

#include <QtGlobal>

namespace lumivale::server {

// What one client may cost the server. Every value is a setting (see
// ServerConfig); these defaults suit a server on a public address.
struct HttpLimits {
    qsizetype maxHeadBytes = 16 * 1024;
    qint64 maxBodyBytes = 1 << 20;
    // Room above the 10 MiB a file may have, so that a file somewhat too
    // large is told so on the upload page rather than cut off here.
    qint64 maxUploadBodyBytes = 16 << 20;
    int headerTimeoutMs = 10'000;
    int bodyTimeoutMs = 30'000;
    int idleTimeoutMs = 60'000;
    int maxConnections = 4096; // lowered at start to what the descriptor limit allows
    int maxConnectionsPerAddress = 64;
    int maxPipelinedRequests = 16; // read ahead on one connection before its answers go out
};

} // namespace lumivale::server
