#pragma once

#include "overlay/QtPlatformWindow.h"
#include "overlay/platform/x11/X11PointerReader.h"

namespace lumivale {

// The HUD window on an X11 desktop.
class X11PlatformWindow : public QtPlatformWindow {
public:
    using QtPlatformWindow::QtPlatformWindow;

    // Uses the input shape directly: Qt's input-transparency flag restores a
    // fixed rectangle, which a later resize would leave partly click-through.
    Status setIgnoreMouseEvents(bool ignore) override;
    std::optional<QPointF> cursorPosition() const override;

private:
    X11PointerReader m_pointer;
};

} // namespace lumivale
