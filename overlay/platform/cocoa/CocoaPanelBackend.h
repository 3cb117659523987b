#pragma once

#include "overlay/PanelBackend.h"

#include <QPointer>
#include <QWindow>

namespace lumivale {

// The HUD's window as an AppKit panel of the class "LumivaleFloatingPanel":
// it can take keyboard input without activating the application.
class CocoaPanelBackend : public PanelBackend {
public:
    explicit CocoaPanelBackend(QWindow *window);

    Status adoptPanelClass() override;
    bool hasNativeWindow() const override;
    void setFloatingPanel(bool floating) override;
    std::uint64_t styleMask() const override;
    void setStyleMask(std::uint64_t mask) override;
    Status setSharingType(std::uint64_t type) override;
    void setHidesOnDeactivate(bool hides) override;
    void setCanHide(bool canHide) override;
    void setWorksWhenModal(bool works) override;
    void setCollectionBehavior(std::uint64_t behavior) override;
    void setLevel(std::int64_t level) override;
    void orderFrontRegardless() override;

private:
    QPointer<QWindow> m_window;
};

} // namespace lumivale
