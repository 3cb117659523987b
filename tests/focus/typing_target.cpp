// The window the user is typing in during a call (a meeting's chat box):
// prints its X window id once it is shown, then every character it receives,
// on standard output, so a test can see where the keyboard goes.
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRasterWindow>

#include <cstdio>

namespace {

class TypingTarget : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(QRect(QPoint(), size()), Qt::white); }
    void keyPressEvent(QKeyEvent *event) override
    {
        std::fputs(event->text().toUtf8().constData(), stdout);
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    TypingTarget window;
    window.setTitle(QStringLiteral("Meeting chat"));
    window.setGeometry(50, 50, 600, 400);
    window.show();
    std::printf("window %llu\n", static_cast<unsigned long long>(window.winId()));
    std::fflush(stdout);
    return app.exec();
}
