#include "overlay/HitTest.h"

#include <algorithm>

namespace lumivale {

// Written as explicit comparisons rather than QRectF::contains: QRectF
// normalises negative extents and its edge rules differ from ours.
bool isPointInside(const QRectF &frame, QPointF point)
{
    return point.x() >= frame.x() && point.x() <= frame.x() + frame.width() && point.y() >= frame.y()
        && point.y() <= frame.y() + frame.height();
}

bool isPointOverRect(const QRectF &frame, const ClickableRect &rect, QPointF point)
{
    const double top = frame.y() + rect.y;
    const double bottom = top + rect.height;
    const double left = frame.x() + rect.x;
    const double right = left + rect.width;
    return point.y() >= top && point.x() >= left && point.x() <= right && point.y() <= bottom;
}

bool isPointOverRects(const QRectF &frame, const QList<ClickableRect> &rects, QPointF point)
{
    return std::any_of(rects.cbegin(), rects.cend(),
        [&](const ClickableRect &rect) { return isPointOverRect(frame, rect, point); });
}

} // namespace lumivale
