#pragma once

#include <functional>

class QQmlEngine;

namespace lumivale {

class CommandInvoker;
class DeepLinkInbox;
class DesktopFacilities;
class JsonFileStore;

// References to the command table and the facilities the shell hands to the
// interface. Start-up hands them, with the QML engine, to the interface setup
// given to ShellStartup (app/ supplies it) just before the interface is loaded; the setup builds the bridge
// from these and exposes it to QML. Every reference stays valid until the event loop has ended.
struct ShellFacilities {
    CommandInvoker &commands; // the eighteen commands, by name and JSON arguments
    DesktopFacilities &desktop; // window operations behind the permission list; opening addresses
    DeepLinkInbox &deepLinks; // "lumivale:" links, with a signal per delivery
    JsonFileStore &settings; // the settings store file
};

using InterfaceSetup = std::function<void(QQmlEngine &, const ShellFacilities &)>;

} // namespace lumivale
