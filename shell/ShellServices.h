#pragma once

#include <functional>

class QQmlEngine;

namespace lumivale {

class CommandInvoker;
class DeepLinkInbox;
class JsonFileStore;
class UrlOpener;
class WindowFacility;

// What the interface gets from the shell. Start-up hands it, with the QML
// engine, to the interface setup given to ShellStartup (main.cpp supplies
// it) just before the interface is loaded; the setup builds the bridge from
// these and exposes it to QML. Every reference stays valid until the event
// loop has ended.
struct ShellServices {
    CommandInvoker &commands; // the eighteen commands, by name and JSON arguments
    WindowFacility &window; // window operations behind the permission list
    UrlOpener &urlOpener; // opens mail, telephone and web addresses
    DeepLinkInbox &deepLinks; // "lumivale:" links, with a signal per delivery
    JsonFileStore &settings; // the settings store file
};

using InterfaceSetup = std::function<void(QQmlEngine &, const ShellServices &)>;

} // namespace lumivale
