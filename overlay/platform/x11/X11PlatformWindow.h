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
    bool pointerMayBeStale() const override { return m_pointer.isXWayland(); }
    // Under XWayland only: there the pointer is not seen over native
    // Wayland windows, so a watched HUD that lets every click through would
    // never notice the pointer coming back over its buttons.
    Status setClickableAreas(const QList<ClickableRect> &rects) override;

private:
    X11PointerReader m_pointer;
};

} // namespace lumivale
