#pragma once

#include <functional>

class QGuiApplication;

namespace lumivale {

class CommandInvoker;

// The whole desktop program: the shell, then the interface's services, then
// the interface. `onInterfaceReady` (optional) gets the command table once the
// interface's services exist, before the interface loads.
int runDesktopApplication(
    QGuiApplication &app, const std::function<void(CommandInvoker &)> &onInterfaceReady = {});

} // namespace lumivale
