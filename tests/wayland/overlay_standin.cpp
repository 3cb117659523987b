// overlay-standin: a HUD made of the real overlay library over a plain
// window, for behaviour the real program shows only deep in a live session.
// 440x600, transparent but for a blue 120x48 button at (20,20) in the window.
// Reads commands on standard input: "click-through" (selective click-through
// with the button as the one clickable area), "cycle" (next display).
// Prints "ready" once set up, "press X Y" for each click it receives.

#include "overlay/Overlay.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QSocketNotifier>
#include <QSurfaceFormat>

#include <cstdio>

#include <unistd.h>

namespace {

constexpr QRect button(20, 20, 120, 48);

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

class StandIn : public QRasterWindow {
public:
    StandIn()
    {
        setTitle(QStringLiteral("Overlay stand-in"));
        setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        QSurfaceFormat surface = format();
        surface.setAlphaBufferSize(8);
        setFormat(surface);
        resize(440, 600);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRect(QPoint(), size()), Qt::transparent);
        painter.fillRect(button, QColor(0x25, 0x63, 0xeb));
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        const QPoint at = event->position().toPoint();
        say(QStringLiteral("press %1 %2").arg(at.x()).arg(at.y()));
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    StandIn window;
    const lumivale::OverlayPlatform platform = lumivale::createOverlayPlatform(&window);
    window.show();
    lumivale::ScreenStateManager screenState;
    lumivale::ClickThroughManager clickThrough;
    lumivale::OverlayController overlay(*platform.window, *platform.panel, screenState, clickThrough);
    overlay.runSetupHook();

    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, &window, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            commands.setEnabled(false);
            return;
        }
        const QByteArray command(buffer, int(got));
        if (command.contains("click-through")) {
            (void)overlay.setSelectiveClickThrough(true,
                { { double(button.x()), double(button.y()), double(button.width()),
                    double(button.height()) } });
            say(QStringLiteral("click-through on"));
        } else if (command.contains("pass-all")) {
            (void)overlay.setClickThrough(true);
            say(QStringLiteral("pass-all on"));
        } else if (command.contains("mask")) {
            window.setMask(QRegion(button));
            say(QStringLiteral("mask on"));
        } else if (command.contains("cycle")) {
            const auto reply = overlay.cycleScreen();
            say(reply ? reply->toString() : reply.error());
        }
    });
    say(QStringLiteral("ready"));
    return app.exec();
}
