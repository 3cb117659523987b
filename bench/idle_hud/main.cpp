// The HUD as it idles during a call: the real program with auto-follow on and
// selective click-through polling one control strip, for bench/idle_cpu.sh.
#include "ClientServices.h"
#include "CommandInvoker.h"
#include "ShellServices.h"
#include "ShellStartup.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Lumivale_UiPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_ClientPlugin)

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    std::unique_ptr<lumivale::ClientServices> client;
    return lumivale::ShellStartup(app, [&](QQmlEngine &, const lumivale::ShellServices &shell) {
        client = std::make_unique<lumivale::ClientServices>(
            app.arguments(), shell.commands, shell.window, shell.urlOpener, shell.settings);
        const QJsonArray controlStrip{QJsonArray{0, 0, 440, 48}};
        (void)shell.commands.invoke(QStringLiteral("set_selective_click_through"),
                                    QJsonObject{{QStringLiteral("enabled"), true},
                                                {QStringLiteral("rects"), controlStrip}});
    }).run();
}
