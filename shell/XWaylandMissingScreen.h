#pragma once

class QGuiApplication;

namespace lumivale {

// The first and only screen of a start on a Wayland session without
// XWayland: what is missing and how to get it, and a Quit button. Returns
// the process's exit status once the user has closed it.
int runXWaylandMissingScreen(QGuiApplication &app);

// Whether Qt can open a window on this Wayland session at all: its Wayland
// platform plugin (package qt6-wayland) is installed.
bool canShowWaylandWindow();

} // namespace lumivale
