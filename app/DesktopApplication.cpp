#include "app/DesktopApplication.h"

#include "client/ClientSingletons.h"
#include "client/realtime/LiveSessionFactory.h"
#include "shell/ShellFacilities.h"
#include "shell/ShellStartup.h"

#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Lumivale_UiPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_ClientPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_RealtimePlugin)

namespace lumivale {

int runDesktopApplication(QGuiApplication &app, const std::function<void(CommandInvoker &)> &onInterfaceReady)
{
    std::unique_ptr<ClientSingletons> client;
    std::unique_ptr<realtime::LiveSessionFactory> liveSessions;
    return ShellStartup(app, [&](QQmlEngine &, const ShellFacilities &shell) {
        client = std::make_unique<ClientSingletons>(
            app.arguments(), shell.commands, shell.desktop, shell.settings);
        liveSessions = std::make_unique<realtime::LiveSessionFactory>(*client);
        if (onInterfaceReady)
            onInterfaceReady(shell.commands);
    }).run();
}

} // namespace lumivale
