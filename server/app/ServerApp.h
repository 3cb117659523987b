#pragma once

#include "server/config/ServerConfig.h"
#include "server/store/Database.h"

#include <QObject>

#include <memory>

namespace lumivale::server {

// The whole server wired together: configuration in, a listening server out,
// and an orderly stop (no new connections, answers in flight finished, the
// realtime sockets closed, then the database).
class ServerApp : public QObject {
    Q_OBJECT
public:
    static constexpr int ShutdownGraceMs = 10000;

    explicit ServerApp(ServerConfig config, QObject *parent = nullptr);
    ~ServerApp() override;

    // Opens the database, applies the schema, loads the key and listens.
    Status start();
    void shutdown();

signals:
    void stopped();

private:
    struct Parts;
    void finishShutdown();

    ServerConfig m_config;
    Database m_db; // outlives m_parts, which use it
    std::unique_ptr<Parts> m_parts;
    bool m_stopping = false;
};

} // namespace lumivale::server
