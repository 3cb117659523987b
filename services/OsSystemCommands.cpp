/*
 * Carries out system commands by asking the SystemPlatform for what differs between systems, such
 * as the capture tool, permissions and programs to launch, and turning the outcome into a
 * CommandReply. Programs are started through launchDetached(), so a successful reply means that
 * the program started, not that it finished its work.
 */
#include "services/OsSystemCommands.h"

#include "services/DetachedLauncher.h"
#include "services/ScreenCapture.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include <cstdio>

namespace lumivale {

namespace {

const char *boolText(bool value)
{
    return value ? "true" : "false";
}

bool isWebAddress(const QString &address)
{
    static const QRegularExpression webScheme(
        QStringLiteral("^https?://"), QRegularExpression::CaseInsensitiveOption);
    const QUrl url(address, QUrl::StrictMode);
    return webScheme.match(address).hasMatch() && url.isValid() && !url.host().isEmpty();
}

// Success carries a null JSON value, as these commands have nothing to return.
CommandReply replyOf(const Status &status)
{
    return status ? CommandReply(QJsonValue()) : CommandReply::failure(status.error());
}

} // namespace

OsSystemCommands::OsSystemCommands(std::unique_ptr<SystemPlatform> platform)
    : m_platform(std::move(platform))
{
}

CommandReply OsSystemCommands::captureScreen()
{
    return ScreenCapture(m_platform->captureTool()).capture();
}

CommandReply OsSystemCommands::checkSystemPermissions()
{
    const SystemPlatform::Permissions permissions = m_platform->probePermissions();
    std::printf("[Lumivale Permissions] System check: microphone=%s, screen_capture=%s\n",
        boolText(permissions.microphone), boolText(permissions.screenCapture));
    // Pushes the line out at once even when stdout is buffered, as it is when redirected to a
    // file.
    std::fflush(stdout);
    return QJsonValue(QJsonObject { { QStringLiteral("microphone"), permissions.microphone },
        { QStringLiteral("screen_capture"), permissions.screenCapture } });
}

CommandReply OsSystemCommands::openPrivacySettings(const std::optional<QString> &settingType)
{
    // The list is in order of preference and must not be empty, because its first entry is used
    // when no program is installed. The first installed program decides the reply; if it fails to
    // start, later ones are not tried.
    const QList<SystemPlatform::Launch> launches = m_platform->privacySettingsLaunches(settingType);
    for (const SystemPlatform::Launch &launch : launches) {
        if (isInstalled(launch.program))
            return replyOf(launchDetached(launch.program, launch.arguments));
    }
    // None installed: the system's own answer for the first choice.
    return replyOf(launchDetached(launches.first().program, launches.first().arguments));
}

CommandReply OsSystemCommands::openBrowser(const QString &url)
{
    // Checked before launching, because the launcher would receive the address as it is.
    if (!isWebAddress(url))
        return CommandReply::failure(
            QStringLiteral("Only http and https addresses can be opened in the browser"));
    return replyOf(launchDetached(m_platform->browserLauncher(), { url }));
}

} // namespace lumivale
