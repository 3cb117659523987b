#include "app/DesktopApplication.h"

#include "client/ClientSingletons.h"
#include "shell/ShellFacilities.h"
#include "shell/ShellStartup.h"

#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Lumivale_UiPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_ClientPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_ControlsPlugin)

namespace lumivale {

int runDesktopApplication(QGuiApplication &app, const std::function<void(CommandInvoker &)> &onInterfaceReady)
{
    std::unique_ptr<ClientSingletons> client;
    return ShellStartup(app, [&](QQmlEngine &, const ShellFacilities &shell) {
        client = std::make_unique<ClientSingletons>(
            app.arguments(), shell.commands, shell.desktop, shell.settings);
        if (onInterfaceReady)
            onInterfaceReady(shell.commands);
    }).run();
}

} // namespace lumivale
