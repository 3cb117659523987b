#pragma once

#include "overlay/WindowShape.h"

class QWindow;

namespace lumivale {

// Cuts the window with an X Shape bounding region while no compositing
// manager runs (nobody owns _NET_WM_CM_S0); with one, the window keeps its
// whole shape. Asked again at each change of the area, so a compositor
// started or stopped meanwhile is taken into account then.
class X11WindowShape : public WindowShape {
public:
    explicit X11WindowShape(QWindow *window);

    Status setDrawnArea(const QList<QRectF> &rects) override;

private:
    QWindow *m_window;
};

} // namespace lumivale
