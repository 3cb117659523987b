#include "ui/controls/TooltipPlacement.h"

namespace lumivale {

QPointF TooltipPlacement::topLeft(const QRectF &control, const QSizeF &tooltip, const QString &side) const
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
