#pragma once

#include "overlay/ClickableRect.h"

#include <QList>

namespace lumivale {

// Selective click-through state shared by the command and its poller. Both
// run on the GUI thread (the poller is a QTimer there), so nothing here is locked.
struct ClickThroughManager {
    bool pollingActive = false;
    QList<ClickableRect> rects;
};

} // namespace lumivale
