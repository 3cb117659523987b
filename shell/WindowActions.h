#pragma once

#include <QString>

class QWindow;

namespace lumivale {

class WindowCommands;
class WindowFacility;

// The actions that move or hide the window itself, done by the shell so that
// they work on every screen, before sign-in too: "hide" (hide or show the
// whole window), "bring-to-cursor" and the four "nudge-*". False for any other
// name, which is the interface's to perform.
bool performWindowAction(
    const QString &action, QWindow &window, WindowCommands &overlay, WindowFacility &facility);

} // namespace lumivale
