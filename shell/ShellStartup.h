#pragma once

#include "shell/ShellFacilities.h"

#include <QUrl>

class QGuiApplication;

namespace lumivale {

// The program from start to exit. run() does, in order: hand our links, or
// the action of `--action NAME`, to an instance that already runs (and exit),
// or become the instance; the
// facilities (deep links, settings store, open URL); the two managed
// records; the window "main" from the configuration with the command
// dispatcher over it; the setup hook (panel conversion: above, no taskbar
// entry, all workspaces, no keyboard focus; first placement at "center";
// auto-follow); the interface; then the event loop until the window closes.
class ShellStartup {
public:
    // `interfaceUrl` is the QML file the window shows, named by the program.
    ShellStartup(QGuiApplication &app, QUrl interfaceUrl, InterfaceSetup interfaceSetup = {});

    // The process's exit status.
    int run();

private:
    QGuiApplication &m_app;
    QUrl m_interfaceUrl;
    InterfaceSetup m_interfaceSetup;
};

} // namespace lumivale
