#pragma once

#include "overlay/Guarded.h"

#include <QString>

#include <atomic>
#include <memory>

namespace lumivale {

// Placement state shared by the commands and the auto-follow poll.
struct ScreenStateManager {
    std::shared_ptr<std::atomic_bool> autoFollow = std::make_shared<std::atomic_bool>(true);
    // The remembered anchor; "custom" once the user has dragged the window.
    std::shared_ptr<Guarded<QString>> position = std::make_shared<Guarded<QString>>(QStringLiteral("center"));
};

} // namespace lumivale
