/*
 * Runs the desktop program: links in the QML plugins, starts the shell and builds the client
 * services from what the shell hands over.
 */
#include "DesktopApplication.h"

#include "ClientServices.h"
#include "ShellServices.h"
#include "ShellStartup.h"

#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Lumivale_UiPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_ClientPlugin)

namespace lumivale {

int runDesktopApplication(QGuiApplication &app, const std::function<void(CommandInvoker &)> &onInterfaceReady)
{
    // Declared outside the callback so that the services last through the event loop.
    std::unique_ptr<ClientServices> client;
    return ShellStartup(app, [&](QQmlEngine &, const ShellServices &shell) {
        client = std::make_unique<ClientServices>(
            app.arguments(), shell.commands, shell.window, shell.urlOpener, shell.settings);
        if (onInterfaceReady)
            onInterfaceReady(shell.commands);
    }).run();
}

} // namespace lumivale
