/*
 * Starts the server process and maps its outcome to an exit code: 2 for a bad configuration, 1 for
 * a failed start, otherwise what the event loop returns. A shutdown request does not quit the loop
 * directly: it calls ServerApp::shutdown(), and only the server's stopped() signal ends the loop.
 */
#include "server/app/ServerApp.h"
#include "server/app/ShutdownSignals.h"
#include "server/config/ServerConfig.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <cstdio>

#include <sys/stat.h>

int main(int argc, char *argv[])
{
    // Everything the server writes (database, its journal files, the
    // signing key, the data directory) is its owner's alone.
    umask(077);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumivale-server"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.8"));

    const auto config
        = lumivale::server::parseServerConfig(app.arguments(), QProcessEnvironment::systemEnvironment());
    if (!config) {
        // Help text arrives as the parser's error too, so the arguments decide: asked for, it goes
        // to stdout with exit code 0.
        const bool help = app.arguments().contains(QStringLiteral("--help"))
            || app.arguments().contains(QStringLiteral("-h"));
        std::fprintf(help ? stdout : stderr, "%s\n", qPrintable(config.error()));
        return help ? 0 : 2;
    }

    // Declared after app, so it is destroyed before it.
    lumivale::server::ServerApp server(*config);
    if (const lumivale::Status started = server.start(); !started) {
        std::fprintf(stderr, "[Lumivale Server] %s\n", qPrintable(started.error()));
        return 1;
    }
    ShutdownSignals shutdownSignals;
    QObject::connect(
        &shutdownSignals, &ShutdownSignals::requested, &server, &lumivale::server::ServerApp::shutdown);
    QObject::connect(&server, &lumivale::server::ServerApp::stopped, &app, &QCoreApplication::quit);
    return app.exec();
}
