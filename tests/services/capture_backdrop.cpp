// Shows a known picture in a process of its own (left half red, right half
// blue) at the geometry given as x y width height, and prints "painted" once
// it is on screen.
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>

#include <cstdio>

class Backdrop : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(0, 0, width() / 2, height(), Qt::red);
        painter.fillRect(width() / 2, 0, width() - width() / 2, height(), Qt::blue);
        if (!m_announced) {
            m_announced = true;
            QTimer::singleShot(100, [] {
                std::puts("painted");
                std::fflush(stdout);
            });
        }
    }

private:
    bool m_announced = false;
};

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return 2;
    Backdrop window;
    window.setFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setGeometry(args[1].toInt(), args[2].toInt(), args[3].toInt(), args[4].toInt());
    window.show();
    return app.exec();
}
