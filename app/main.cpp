/*
 * Settles the display platform before any QGuiApplication exists, because Qt reads QT_QPA_PLATFORM
 * while constructing it. Each branch then builds its own application object and returns the status
 * of the program or of the missing-XWayland screen.
 */
#include "app/DesktopApplication.h"
#include "core/DisplaySession.h"
#include "shell/XWaylandMissingScreen.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    using Kind = lumivale::DisplayPlatformChoice::Kind;
    const lumivale::DisplayPlatformChoice choice
        = lumivale::chooseDisplayPlatform(lumivale::DisplayEnvironment::current());
    if (!choice.logLine.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(choice.logLine));
        std::fflush(stderr);
    }
    if (choice.kind == Kind::XWaylandMissing) {
        // With no window possible, the log line above is the only explanation given.
        if (!lumivale::canShowWaylandWindow())
            return 1;
        QGuiApplication app(argc, argv);
        return lumivale::runXWaylandMissingScreen(app);
    }
    if (choice.kind == Kind::ThroughXWayland) {
        // Only for this process: programs it starts (the browser, the
        // settings) pick their own platform.
        qputenv("QT_QPA_PLATFORM", "xcb");
        QGuiApplication app(argc, argv);
        // Qt has already read the variable, so this process stays on xcb.
        qunsetenv("QT_QPA_PLATFORM");
        return lumivale::runDesktopApplication(app);
    }
    QGuiApplication app(argc, argv);
    return lumivale::runDesktopApplication(app);
}
