#pragma once

#include "overlay/KeyboardFocus.h"

#include <QStringList>

namespace lumivale {

// Records "take" and "giveBack" in the order asked.
class FakeKeyboardFocus : public KeyboardFocus {
public:
    QStringList calls;

    Status take() override
    {
        calls.append(QStringLiteral("take"));
        return {};
    }
    Status giveBack() override
    {
        calls.append(QStringLiteral("giveBack"));
        return {};
    }
};

} // namespace lumivale
