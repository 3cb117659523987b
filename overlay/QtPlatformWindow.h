#pragma once

#include "overlay/PlatformWindow.h"

#include <QPointer>
#include <QWindow>

namespace lumivale {

// A point in the desktop's pixels as Qt's device-independent coordinates.
QPointF logicalFromNative(QPoint native);

// The error text for an operation on a window that has been destroyed.
QString windowGoneError();

// Qt's own bound on a window's width and height, and on any sensible coordinate.
inline constexpr int largestWindowExtent = (1 << 24) - 1;

// A window size from any two numbers (logical points), in whole points, or an
// error when a side lies outside what a Qt window can take: rounding NaN or an
// out-of-range value to pixels would be undefined.
Result<QSize> windowSizeInPoints(QSizeF size);

// Resizes a Qt window to `size` logical points, refusing what windowSizeInPoints() refuses.
Status resizeQtWindow(QWindow &window, QSizeF size);

// Hands the window to the desktop to be moved with the pointer.
Status startQtWindowDrag(QWindow &window);

// The platform window over Qt's own window, screen and cursor queries.
// Letting the mouse through is the one operation Qt does not do well enough
// everywhere; each platform supplies it.
class QtPlatformWindow : public PlatformWindow {
public:
    explicit QtPlatformWindow(QWindow *window);

    Result<QList<DisplayInfo>> displays() const override;
    Result<std::optional<DisplayInfo>> currentDisplay() const override;
    std::optional<QSize> outerSize() const override;
    Status setOuterPosition(QPoint position) override;
    Status setSize(QSizeF size) override;
    Status startDrag() override;
    Status minimize() override;
    Status close() override;
    std::optional<QPointF> cursorPosition() const override;
    std::optional<QRectF> frame() const override;
    QList<QRectF> screenFrames() const override;

protected:
    QWindow *window() const { return m_window.data(); }

private:
    QPointer<QWindow> m_window;
};

} // namespace lumivale
