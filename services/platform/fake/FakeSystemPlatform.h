#pragma once

#include "services/SystemPlatform.h"

namespace lumivale {

// An operating system whose answers a test sets, for the outcomes a real
// machine cannot be made to give on demand (a refused screen, say).
class FakeSystemPlatform : public SystemPlatform {
public:
    CaptureTool capture;
    Permissions permissions;
    QList<Launch> settingsLaunches;
    QString browser;
    mutable QList<std::optional<QString>> settingTypesAsked;

    CaptureTool captureTool() const override { return capture; }
    Permissions probePermissions() const override { return permissions; }
    QList<Launch> privacySettingsLaunches(const std::optional<QString> &settingType) const override
    {
        settingTypesAsked.append(settingType);
        return settingsLaunches;
    }
    QString browserLauncher() const override { return browser; }
};

} // namespace lumivale
