#pragma once

#include "services/ScreenCapture.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the system commands need from the operating system; one
// implementation per OS in platform/<os>/, chosen by CMake.
namespace lumivale::platform {

struct Permissions {
    bool microphone = false;
    bool screenCapture = false;
};

struct Launch {
    QString program;
    QStringList arguments;
};

// The screenshot program and its arguments.
CaptureTool captureTool();

// Whether the microphone and the screen may be read now, asking the user nothing.
Permissions probePermissions();

// The settings applications that show the pane for settingType ("screen", or
// anything else for the microphone), best first; the first one installed is started.
QList<Launch> privacySettingsLaunches(const std::optional<QString> &settingType);

// The program that hands one address to the user's default browser.
QString browserLauncher();

} // namespace lumivale::platform
