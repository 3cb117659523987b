// meeting-window: stands for the meeting application in the Wayland tests,
// a plain window of the platform Qt was asked for (native Wayland there),
// full screen on the first monitor. It reports on standard output what it
// receives: "shown", "press X Y", "focus in", "focus out", "key TEXT".
// Reads "raise" on standard input (asks to be raised and activated).

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QSocketNotifier>

#include <cstdio>

#include <unistd.h>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

class MeetingWindow : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(), size()), QColor(0x1f, 0x6f, 0x4a));
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPixelSize(40);
        painter.setFont(font);
        painter.drawText(QRect(QPoint(), size()).adjusted(60, 60, -60, -60), Qt::AlignLeft | Qt::AlignTop,
            QStringLiteral("Meeting (native Wayland window)"));
    }
    void exposeEvent(QExposeEvent *event) override
    {
        QRasterWindow::exposeEvent(event);
        if (isExposed() && !m_shown) {
            m_shown = true;
            say(QStringLiteral("shown %1x%2").arg(width()).arg(height()));
        }
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        const QPoint at = event->position().toPoint();
        say(QStringLiteral("press %1 %2").arg(at.x()).arg(at.y()));
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (qEnvironmentVariableIsSet("MEETING_REPORT_MOVES"))
            say(QStringLiteral("move %1 %2").arg(event->position().x()).arg(event->position().y()));
    }
    void focusInEvent(QFocusEvent *) override { say(QStringLiteral("focus in")); }
    void focusOutEvent(QFocusEvent *) override { say(QStringLiteral("focus out")); }
    void keyPressEvent(QKeyEvent *event) override { say(QStringLiteral("key ") + event->text()); }

private:
    bool m_shown = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    MeetingWindow window;
    window.setTitle(QStringLiteral("Meeting"));
    window.showFullScreen();
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, &window, [&window, &commands] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            commands.setEnabled(false);
            return;
        }
        if (QByteArray(buffer, int(got)).contains("raise")) {
            window.raise();
            window.requestActivate();
        }
    });
    say(QStringLiteral("platform %1").arg(QGuiApplication::platformName()));
    return app.exec();
}
