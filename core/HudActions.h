#pragma once

#include <QString>
#include <QStringView>

#include <span>

namespace lumivale {

// What the HUD can be asked to do from outside its window: by a system-wide
// key, by `lumivale-desktop --action NAME`, or by its own buttons. One table,
// so that a name means the same thing everywhere.
struct HudAction {
    // Stable: stored with the user's bindings and typed on command lines.
    const char *name;
    // What the Keyboard settings list shows.
    const char *title;
    // The system-wide key it gets until the user picks another, as portable
    // key-sequence text ("Ctrl" is the Command key on macOS).
    const char *defaultKeys;
};

namespace hudactions {

// Every action, in the order the settings list shows them.
std::span<const HudAction> all();
// The action of that name, or nullptr.
const HudAction *find(QStringView name);
// "answer, screenshot, ..." for error messages and help.
QString namesList();

// How far one nudge moves the window, in points.
inline constexpr int nudgeStep = 40;

} // namespace hudactions

} // namespace lumivale
