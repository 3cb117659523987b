#pragma once

#include "overlay/PanelBackend.h"

#include <QPointer>
#include <QWindow>

namespace lumivale {

// The floating panel as far as X11 allows: kept above other windows, on
// every desktop, out of taskbar and pager, never taking the keyboard by itself.
// Created before the window is first shown, it sets these as window
// properties, which every window manager reads at the first map; afterwards
// they are asked for by message, which some managers ignore. X11 has no way to keep a window
// out of screen capture, and the backend says so rather than pretend.
class X11PanelBackend : public PanelBackend {
public:
    explicit X11PanelBackend(QWindow *window);

    Status adoptPanelClass() override;
    bool hasNativeWindow() const override;
    void setFloatingPanel(bool floating) override;
    // X11 has no style mask; the non-activating bit maps to a window that
    // refuses the input focus (WM_HINTS input False, no WM_TAKE_FOCUS), so
    // neither the window manager nor a click hands it the keyboard.
    std::uint64_t styleMask() const override;
    void setStyleMask(std::uint64_t mask) override;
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
