#pragma once

#include "overlay/WindowShape.h"

namespace lumivale {

// Keeps the last drawn area it was given.
class FakeWindowShape : public WindowShape {
public:
    QList<QRectF> drawnArea;
    int changes = 0;

    Status setDrawnArea(const QList<QRectF> &rects) override
    {
        drawnArea = rects;
        ++changes;
        return {};
    }
};

} // namespace lumivale
