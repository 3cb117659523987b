#pragma once

#include "overlay/PanelBackend.h"

#include <QPointer>
#include <QWindow>

namespace lumivale {

// The floating panel as far as X11 allows: kept above other windows, on
// every desktop, out of taskbar and pager. X11 has no way to keep a window
// out of screen capture, and the backend says so rather than pretend.
class X11PanelBackend : public PanelBackend {
public:
    explicit X11PanelBackend(QWindow *window);

    Status adoptPanelClass() override;
    bool hasNativeWindow() const override;
    void setFloatingPanel(bool floating) override;
    // X11 has no style mask; whether clicking the HUD activates it is the
    // window manager's choice.
    std::uint64_t styleMask() const override { return 0; }
    void setStyleMask(std::uint64_t) override { }
    Status setSharingType(std::uint64_t type) override;
    // Desktop windows on X11 are neither hidden with their application nor
    // blocked by other applications' dialogs, so these need nothing.
    void setHidesOnDeactivate(bool) override { }
    void setCanHide(bool) override { }
    void setWorksWhenModal(bool) override { }
    void setCollectionBehavior(std::uint64_t behavior) override;
    void setLevel(std::int64_t level) override;
    void orderFrontRegardless() override;

private:
    void keepAbove();

    QPointer<QWindow> m_window;
};

} // namespace lumivale
