#pragma once

#include "overlay/QtPlatformWindow.h"

namespace lumivale {

// The HUD window on macOS.
class CocoaPlatformWindow : public QtPlatformWindow {
public:
    using QtPlatformWindow::QtPlatformWindow;

    Status setIgnoreMouseEvents(bool ignore) override;
};

} // namespace lumivale
