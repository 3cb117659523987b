/*
 * Paints a fixed notice and runs the event loop until its window closes. The layout is computed
 * from the current window size at each paint and click, so the drawn button and its clickable area
 * stay together after a resize. The check for the Wayland plugin is separate and opens no window.
 */
#include "shell/XWaylandMissingScreen.h"

#include "core/AppConfig.h"
#include "core/DisplaySession.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>

namespace lumivale {

namespace {

// Painted by hand: no QML module, style or font beyond the default is needed
// for a screen that must show on a session where little else works.
class MissingScreen : public QRasterWindow {
public:
    MissingScreen()
    {
        setTitle(AppConfig::windowTitle);
        resize(560, 300);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(QRect(QPoint(), size()), QColor(0x1b, 0x1d, 0x23));
        const int margin = 28;
        QFont font = painter.font();
        font.setPixelSize(20);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(QColor(0xf2, 0xf3, 0xf5));
        const QRect headingArea(margin, margin, width() - 2 * margin, 30);
        painter.drawText(headingArea, Qt::AlignLeft | Qt::AlignVCenter, XWaylandMissingText::heading());
        font.setPixelSize(14);
        font.setBold(false);
        painter.setFont(font);
        painter.setPen(QColor(0xc8, 0xcb, 0xd2));
        // At the initial 560 by 300, the heading's bottom() is 57 and the button's top is 236, so
        // the body starts at 71 and is 151 high, which leaves 14 pixels free above the button.
        const QRect bodyArea(margin, headingArea.bottom() + 14, width() - 2 * margin,
            quitButton().top() - headingArea.bottom() - 28);
        painter.drawText(
            bodyArea, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, XWaylandMissingText::body());
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x3d, 0x6b, 0xe0));
        painter.drawRoundedRect(quitButton(), 6, 6);
        painter.setPen(Qt::white);
        painter.drawText(quitButton(), Qt::AlignCenter, QStringLiteral("Quit"));
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            close();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release decides, so a press on the button can still be abandoned by moving off it.
        if (event->button() == Qt::LeftButton && quitButton().contains(event->position().toPoint()))
            close();
    }

private:
    // Anchored to the bottom right corner: at 560 by 300 the button starts at (436, 236).
    QRect quitButton() const { return QRect(width() - 28 - 96, height() - 28 - 36, 96, 36); }
};

} // namespace

int runXWaylandMissingScreen(QGuiApplication &app)
{
    MissingScreen screen;
    screen.show();
    // By default Qt leaves exec() when the last window closes; its own result is dropped.
    app.exec();
    // The program did not do its work: a script that started it learns so.
    return 1;
}

bool canShowWaylandWindow()
{
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    // Matches file names without loading a plugin; a missing directory gives an empty list and so
    // false.
    return !platforms.entryList({ QStringLiteral("libqwayland-*.so") }, QDir::Files).isEmpty();
}

} // namespace lumivale
