// The window the user is typing in during a call (a meeting's chat box):
// prints its X window id once it is shown, then every character it receives,
// on standard output, so a test can see where the keyboard goes. A chord
// with Ctrl or Alt is printed by its keys, as "<Ctrl+Alt+Y>".
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>
#include <QRasterWindow>

#include <cstdio>

namespace {

class TypingTarget : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(QRect(QPoint(), size()), Qt::white); }
    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Shift:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
            return;
        default:
            break;
        }
        const bool chord = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
        const QString text = chord ? QStringLiteral("<%1>").arg(
                                 QKeySequence(event->keyCombination()).toString(QKeySequence::PortableText))
                                   : event->text();
        std::fputs(text.toUtf8().constData(), stdout);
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
