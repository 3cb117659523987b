#pragma once

namespace lumivale {

// One interactive area of the HUD, in points from the window's top-left corner (y down).
struct ClickableRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const ClickableRect &, const ClickableRect &) = default;
};

} // namespace lumivale
