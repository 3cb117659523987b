#include "services/SystemPlatform.h"

#import <AVFoundation/AVFoundation.h>
#import <CoreGraphics/CoreGraphics.h>
#import <Foundation/Foundation.h>

namespace lumivale {

namespace {

constexpr long avAuthorizationStatusAuthorized = 3;

// Neither query ever shows a prompt. Without AVCaptureDevice there is nothing to ask, so access counts as
// granted.
bool microphoneAuthorized()
{
    Class captureDevice = NSClassFromString(@"AVCaptureDevice");
    if (captureDevice == nil)
        return true;
    NSString *audio = [NSString stringWithUTF8String:"soun"];
    const long status = (long)[captureDevice authorizationStatusForMediaType:audio];
    return status == avAuthorizationStatusAuthorized;
}

class MacSystemPlatform : public SystemPlatform {
public:
    CaptureTool captureTool() const override;
    Permissions probePermissions() const override;
    QList<Launch> privacySettingsLaunches(const std::optional<QString> &settingType) const override;
    QString browserLauncher() const override;
};

} // namespace

std::unique_ptr<SystemPlatform> createSystemPlatform()
{
    return std::make_unique<MacSystemPlatform>();
}

CaptureTool MacSystemPlatform::captureTool() const
{
    return { QStringLiteral("screencapture"),
        { QStringLiteral("-x"), QStringLiteral("-t"), QStringLiteral("jpg") }, {} };
}

SystemPlatform::Permissions MacSystemPlatform::probePermissions() const
{
    return { microphoneAuthorized(), CGPreflightScreenCaptureAccess() };
}

QList<SystemPlatform::Launch> MacSystemPlatform::privacySettingsLaunches(
    const std::optional<QString> &settingType) const
{
    const QString pane = settingType == QStringLiteral("screen")
        ? QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture")
        : QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone");
    return { { QStringLiteral("open"), { pane } } };
}

QString MacSystemPlatform::browserLauncher() const
{
    return QStringLiteral("open");
}

} // namespace lumivale
