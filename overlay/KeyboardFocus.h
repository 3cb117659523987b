#pragma once

#include "core/Result.h"

namespace lumivale {

// The HUD never takes the keyboard from the window the user is typing in,
// except while one of its own text fields is in use. take() lets the HUD have
// the keyboard and remembers which window had it; giveBack() makes the HUD
// unfocusable again and returns the keyboard to that window, unless the user
// has meanwhile moved on to another one.
class KeyboardFocus {
public:
    virtual ~KeyboardFocus() = default;

    virtual Status take() = 0;
    virtual Status giveBack() = 0;
};

} // namespace lumivale
