#pragma once

#include "overlay/PanelBackend.h"

namespace lumivale {

// Turns the window into the non-activating floating panel that stays on top
// of everything, on every workspace, out of screen capture. Safe to repeat.
// Fails with the backend's text when the window cannot be had or cannot be
// kept out of capture; the rest of the conversion is still applied then.
Status convertToFloatingPanel(PanelBackend &panel);

} // namespace lumivale
