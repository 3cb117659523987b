/*
 * Finds a tooltip's corner in two steps: beside() gives the ideal place for the side, then
 * topLeft() limits each axis separately to the bounds.
 */
#include "ui/controls/TooltipPlacement.h"

#include <algorithm>

namespace lumivale {

namespace {

// The low edge wins when the tooltip is too long: start 50, length 120, range 0 to 100 gives
// min(50, -20) = -20, then 0, so the overflow is at the far end.
qreal clamped(qreal start, qreal length, qreal low, qreal high)
{
    return std::max(low, std::min(start, high - length));
}

} // namespace

QPointF TooltipPlacement::topLeft(
    const QRectF &control, const QSizeF &tooltip, const QString &side, const QRectF &bounds) const
{
    const QPointF wanted = beside(control, tooltip, side);
    return { clamped(wanted.x(), tooltip.width(), bounds.left(), bounds.right()),
        clamped(wanted.y(), tooltip.height(), bounds.top(), bounds.bottom()) };
}

QPointF TooltipPlacement::beside(const QRectF &control, const QSizeF &tooltip, const QString &side)
{
    const qreal centredX = control.center().x() - tooltip.width() / 2;
    const qreal centredY = control.center().y() - tooltip.height() / 2;
    if (side == QLatin1String("top"))
        return { centredX, control.top() - gap - tooltip.height() };
    if (side == QLatin1String("left"))
        return { control.left() - gap - tooltip.width(), centredY };
    if (side == QLatin1String("right"))
        return { control.right() + gap, centredY };
    return { centredX, control.bottom() + gap };
}

} // namespace lumivale
