#include "services/SystemPlatform.h"

#import <AVFoundation/AVFoundation.h>
#import <CoreGraphics/CoreGraphics.h>
#import <Foundation/Foundation.h>

namespace lumivale::platform {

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

} // namespace

CaptureTool captureTool()
{
    return { QStringLiteral("screencapture"),
        { QStringLiteral("-x"), QStringLiteral("-t"), QStringLiteral("jpg") }, {} };
}

Permissions probePermissions()
{
    return { microphoneAuthorized(), CGPreflightScreenCaptureAccess() };
}

QList<Launch> privacySettingsLaunches(const std::optional<QString> &settingType)
{
    const QString pane = settingType == QStringLiteral("screen")
        ? QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture")
        : QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone");
    return { { QStringLiteral("open"), { pane } } };
}

QString browserLauncher()
{
    return QStringLiteral("open");
}

} // namespace lumivale::platform
