#pragma once

#include "core/Result.h"

#include <cstdint>

namespace lumivale {

// The level the panel is kept at, above ordinary floating windows.
inline constexpr std::int64_t panelWindowLevel = 1000;
// The style bit of a panel that takes no keyboard focus when it is clicked.
inline constexpr std::uint64_t nonactivatingPanelStyle = 0x80;

// The window attributes that make the HUD a non-activating floating panel.
// The calls mirror AppKit's; a platform without an equivalent for one of them
// treats it as a no-op, and one that cannot honour a capability says so
// through the call's Status.
class PanelBackend {
public:
    virtual ~PanelBackend() = default;

    // Gets the native window and installs the panel behaviour on it.
    virtual Status adoptPanelClass() = 0;
    // Whether a native window handle can be had right now.
    virtual bool hasNativeWindow() const = 0;

    virtual void setFloatingPanel(bool floating) = 0;
    virtual std::uint64_t styleMask() const = 0;
    virtual void setStyleMask(std::uint64_t mask) = 0;
    // Sharing type 0 keeps the window out of screen capture and sharing.
    virtual Status setSharingType(std::uint64_t type) = 0;
    virtual void setHidesOnDeactivate(bool hides) = 0;
    virtual void setCanHide(bool canHide) = 0;
    virtual void setWorksWhenModal(bool works) = 0;
    virtual void setCollectionBehavior(std::uint64_t behavior) = 0;
    virtual void setLevel(std::int64_t level) = 0;
    virtual void orderFrontRegardless() = 0;
};

} // namespace lumivale
