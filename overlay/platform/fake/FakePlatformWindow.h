#pragma once

#include "overlay/PlatformWindow.h"

#include <optional>

namespace lumivale {

// A window on a made-up desk of displays, scale 1, that records what it was
// asked to do. The window's display is the one under its centre, so moves
// change it as they would on a real desk.
class FakePlatformWindow : public PlatformWindow {
public:
    // The desk.
    QList<DisplayInfo> displayList;
    std::optional<QPointF> cursor;
    // The pointer readings may be old ones (as under XWayland).
    bool staleReadings = false;
    // Failures to provoke: of the display list, of the current display, and
    // of every window operation.
    std::optional<QString> displaysError;
    std::optional<QString> currentDisplayError;
    std::optional<QString> operationError;
    // The window: outer size (nullopt: the platform cannot tell) and position.
    std::optional<QSize> size = QSize(440, 600);
    QPoint position;

    // What the window was asked to do.
    QList<QPoint> moves;
    QList<QSizeF> resizes;
    QList<bool> ignoreRequests;
    int drags = 0;
    int minimizes = 0;
    int closes = 0;

    Result<QList<DisplayInfo>> displays() const override;
    Result<std::optional<DisplayInfo>> currentDisplay() const override;
    std::optional<QSize> outerSize() const override { return size; }
    Status setOuterPosition(QPoint newPosition) override;
    Status setSize(QSizeF newSize) override;
    Status setIgnoreMouseEvents(bool ignore) override;
    Status startDrag() override;
    Status minimize() override;
    Status close() override;
    std::optional<QPointF> cursorPosition() const override { return cursor; }
    bool pointerMayBeStale() const override { return staleReadings; }
    std::optional<QRectF> frame() const override;
    QList<QRectF> screenFrames() const override;

private:
    Status record(int &counter);
};

} // namespace lumivale
