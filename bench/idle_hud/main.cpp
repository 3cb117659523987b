// The HUD as it idles during a call: the real program with auto-follow on and
// selective click-through polling one control strip, for bench/idle_cpu.sh.
#include "app/DesktopApplication.h"
#include "core/CommandInvoker.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    return lumivale::runDesktopApplication(app, [](lumivale::CommandInvoker &commands) {
        const QJsonArray controlStrip { QJsonArray { 0, 0, 440, 48 } };
        (void)commands.invoke(QStringLiteral("set_selective_click_through"),
            QJsonObject { { QStringLiteral("enabled"), true }, { QStringLiteral("rects"), controlStrip } });
    });
}
