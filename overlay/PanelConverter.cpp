#include "overlay/PanelConverter.h"

#include <cstdio>

namespace lumivale {

namespace {
constexpr std::uint64_t sharingNone = 0;
// Join all spaces (1), ignore window cycling (64), full-screen auxiliary (256).
constexpr std::uint64_t panelCollectionBehavior = 321;
} // namespace

Status convertToFloatingPanel(PanelBackend &panel)
{
    if (Status adopted = panel.adoptPanelClass(); !adopted)
        return adopted;

    // The floating flag sets a level of its own, so the level comes after it.
    panel.setFloatingPanel(true);
    panel.setStyleMask(panel.styleMask() | nonactivatingPanelStyle);
    const Status hiddenFromCapture = panel.setSharingType(sharingNone);
    panel.setHidesOnDeactivate(false);
    panel.setCanHide(false);
    panel.setWorksWhenModal(true);
    panel.setCollectionBehavior(panelCollectionBehavior);
    panel.setLevel(panelWindowLevel);
    panel.orderFrontRegardless();

    if (!hiddenFromCapture)
        return hiddenFromCapture;
    std::fputs("[Lumivale macOS] Converted to NSPanel, NonactivatingPanel, CanJoinAllSpaces, "
               "FullScreenAuxiliary, Level 1000, and orderFrontRegardless\n",
        stdout);
    std::fflush(stdout);
    return {};
}

} // namespace lumivale
