#pragma once

#include "overlay/ClickableRect.h"
#include "overlay/Guarded.h"

#include <QList>

#include <atomic>
#include <memory>

namespace lumivale {

// Selective click-through state shared by the command and its poller.
struct ClickThroughManager {
    std::shared_ptr<std::atomic_bool> pollingActive = std::make_shared<std::atomic_bool>(false);
    std::shared_ptr<Guarded<QList<ClickableRect>>> rects = std::make_shared<Guarded<QList<ClickableRect>>>();
};

} // namespace lumivale
