#pragma once

#include "services/ScreenCapture.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace lumivale {

// What the system commands need from the operating system: one
// implementation per OS in platform/<os>/, chosen by CMake, and a fake in
// platform/fake/ for tests.
class SystemPlatform {
public:
    struct Permissions {
        bool microphone = false;
        bool screenCapture = false;
    };

    struct Launch {
        QString program;
        QStringList arguments;
    };

    virtual ~SystemPlatform() = default;

    // The screenshot program and its arguments.
    virtual CaptureTool captureTool() const = 0;

    // Whether the microphone and the screen may be read now, asking the user nothing.
    virtual Permissions probePermissions() const = 0;

    // The settings applications that show the pane for settingType ("screen", or
    // anything else for the microphone), best first; the first one installed is started.
    virtual QList<Launch> privacySettingsLaunches(const std::optional<QString> &settingType) const = 0;

    // The program that hands one address to the user's default browser.
    virtual QString browserLauncher() const = 0;
};

// The implementation for the operating system of this build.
std::unique_ptr<SystemPlatform> createSystemPlatform();

} // namespace lumivale
