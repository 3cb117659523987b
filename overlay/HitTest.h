#pragma once

#include "overlay/ClickableRect.h"

#include <QList>
#include <QPointF>
#include <QRectF>

namespace lumivale {

// Pointer tests in one space (points, y down). Every edge counts as inside;
// a comparison with NaN counts as outside, and a rectangle with a negative
// extent never contains anything.

// Whether the point lies in the frame (or screen) rectangle.
bool isPointInside(const QRectF &frame, QPointF point);

// Whether the point lies in the rectangle, which is placed relative to the
// window frame's top-left corner.
bool isPointOverRect(const QRectF &frame, const ClickableRect &rect, QPointF point);

// Whether the point lies in any of the rectangles; first hit wins.
bool isPointOverRects(const QRectF &frame, const QList<ClickableRect> &rects, QPointF point);

} // namespace lumivale
