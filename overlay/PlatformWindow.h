#pragma once

#include "core/Result.h"
#include "overlay/ClickableRect.h"

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <optional>

namespace lumivale {

// One connected display as the desktop reports it: physical pixels in the
// desktop's top-left-origin space (y grows downwards).
struct DisplayInfo {
    std::optional<QString> name;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double scaleFactor = 1.0;
};

// The HUD window and the desktop around it, as the overlay logic needs them.
// Every operation that can fail answers the platform's display text.
class PlatformWindow {
public:
    virtual ~PlatformWindow() = default;

    // Connected displays, in the platform's order.
    virtual Result<QList<DisplayInfo>> displays() const = 0;
    // The display the window is on; no value when the platform knows none.
    virtual Result<std::optional<DisplayInfo>> currentDisplay() const = 0;
    // The window's outer size in physical pixels, when the platform can tell it.
    virtual std::optional<QSize> outerSize() const = 0;
    // Moves the window's outer top-left corner, physical pixels in display coordinates.
    virtual Status setOuterPosition(QPoint position) = 0;
    // Resizes the window, in logical points.
    virtual Status setSize(QSizeF size) = 0;
    // On: clicks and hovering pass to whatever lies beneath the window.
    virtual Status setIgnoreMouseEvents(bool ignore) = 0;
    // Takes clicks only over these areas (points from the window's top-left
    // corner) and lets all others through, with no watching of the pointer.
    // For desktops where the program does not see the pointer over other
    // programs' windows; elsewhere it fails and the pointer is watched instead.
    virtual Status setClickableAreas(const QList<ClickableRect> &rects)
    {
        (void)rects;
        return Status::failure(QStringLiteral("the pointer is watched on this desktop"));
    }
    // Lets the user move the window with the mouse while the button is held.
    virtual Status startDrag() = 0;
    virtual Status minimize() = 0;
    virtual Status close() = 0;

    // The pointer and the window frame share one space: points, y down.
    virtual std::optional<QPointF> cursorPosition() const = 0;
    virtual std::optional<QRectF> frame() const = 0;
    // Whether the pointer position may be an old one, still answered after
    // the desktop stopped telling us where the pointer is (XWayland, once
    // the pointer is over a native Wayland window).
    virtual bool pointerMayBeStale() const { return false; }
    // The operating system's screens in points, in its own order.
    virtual QList<QRectF> screenFrames() const = 0;
};

} // namespace lumivale
