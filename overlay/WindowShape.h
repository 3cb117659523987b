#pragma once

#include "core/Result.h"

#include <QList>
#include <QRectF>

namespace lumivale {

// What the window draws. Without a compositing manager the server cannot
// blend a window's transparent pixels with what lies beneath, so they cover
// the user's screen as a black box: there the window is cut to the drawn
// rectangles. With a compositor (always, on some platforms) the window stays
// whole and truly transparent.
class WindowShape {
public:
    virtual ~WindowShape() = default;

    // Rectangles in window points; an empty list is the whole window.
    virtual Status setDrawnArea(const QList<QRectF> &rects) = 0;
};

// For platforms whose windows are always composited: nothing to cut.
class CompositedWindowShape : public WindowShape {
public:
    Status setDrawnArea(const QList<QRectF> &) override { return {}; }
};

} // namespace lumivale
