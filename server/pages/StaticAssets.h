#pragma once

namespace lumivale::server {

class HttpServer;

// The portal's stylesheet, font and mark under "/static/", built into the
// server so that a page looks the same wherever it runs.
class StaticAssets {
public:
    static void registerRoutes(HttpServer &server);
};

} // namespace lumivale::server
