#include "services/SystemPlatform.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMediaDevices>
#include <QPixmap>
#include <QScreen>

namespace lumivale {

namespace {

// A source that exists but cannot be opened (busy, refused by the sound
// server) gives no sound either, so it counts as no microphone.
bool microphoneOpens()
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return false;
    QAudioSource source(device, device.preferredFormat());
    source.start();
    const bool opened = source.error() == QAudio::NoError && source.state() != QAudio::StoppedState;
    source.stop();
    return opened;
}

// X11 has no capture permission: the screen is readable when the server hands out pixels.
bool screenReadable()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen && !screen->grabWindow(0, 0, 0, 1, 1).isNull();
}

class LinuxSystemPlatform : public SystemPlatform {
public:
    CaptureTool captureTool() const override;
    Permissions probePermissions() const override;
    QList<Launch> privacySettingsLaunches(const std::optional<QString> &settingType) const override;
    QString browserLauncher() const override;
};

} // namespace

std::unique_ptr<SystemPlatform> createSystemPlatform()
{
    return std::make_unique<LinuxSystemPlatform>();
}

CaptureTool LinuxSystemPlatform::captureTool() const
{
    return { QStringLiteral("lumivale-screencap"), {}, { QCoreApplication::applicationDirPath() } };
}

SystemPlatform::Permissions LinuxSystemPlatform::probePermissions() const
{
    return { microphoneOpens(), screenReadable() };
}

QList<SystemPlatform::Launch> LinuxSystemPlatform::privacySettingsLaunches(
    const std::optional<QString> &settingType) const
{
    if (settingType == QStringLiteral("screen"))
        return { { QStringLiteral("gnome-control-center"), { QStringLiteral("privacy") } } };
    return { { QStringLiteral("gnome-control-center"), { QStringLiteral("sound") } },
        { QStringLiteral("pavucontrol"), { QStringLiteral("--tab=4") } },
        { QStringLiteral("systemsettings"), { QStringLiteral("kcm_pulseaudio") } } };
}

QString LinuxSystemPlatform::browserLauncher() const
{
    return QStringLiteral("xdg-open");
}

} // namespace lumivale
