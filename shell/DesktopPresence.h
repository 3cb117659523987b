#pragma once

class QWindow;

// How the application shows itself on the desktop; one implementation per OS
// in platform/<os>/, chosen by CMake.
namespace lumivale::platform {

// No taskbar or Dock entry and no place in the application switcher.
void hideFromTaskbar(QWindow *window);
// Visible on every workspace. Best effort: the caller goes on either way.
void showOnAllWorkspaces(QWindow *window);

} // namespace lumivale::platform
