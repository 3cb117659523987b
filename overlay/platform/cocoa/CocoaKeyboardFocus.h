#pragma once

#include "overlay/KeyboardFocus.h"

namespace lumivale {

// A non-activating panel already becomes the key window when one of its text
// fields is clicked, without activating the application, and stops being it
// when the user clicks elsewhere: AppKit needs no help.
class CocoaKeyboardFocus : public KeyboardFocus {
public:
    Status take() override { return {}; }
    Status giveBack() override { return {}; }
};

} // namespace lumivale
