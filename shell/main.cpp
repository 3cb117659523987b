/*
 * Runs the shell and creates the client services in its setup callback; client is declared outside
 * so they outlive the callback.
 */
#include "ClientServices.h"
#include "ShellServices.h"
#include "ShellStartup.h"

#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// Statically linked QML plugins must be imported by name to be registered.
Q_IMPORT_QML_PLUGIN(Lumivale_UiPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_ClientPlugin)

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    std::unique_ptr<lumivale::ClientServices> client;
    return lumivale::ShellStartup(app, [&](QQmlEngine &, const lumivale::ShellServices &shell) {
        client = std::make_unique<lumivale::ClientServices>(
            app.arguments(), shell.commands, shell.window, shell.urlOpener, shell.settings);
    }).run();
}
