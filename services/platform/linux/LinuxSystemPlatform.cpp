#include "services/SystemPlatform.h"

#include "core/AppConfig.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>

namespace lumivale {

namespace {

// Whether the sound server lets this program record its default input: a
// source that exists but cannot be opened (refused, failing) gives no sound
// either, so it counts as no microphone. One short conversation on a private
// main loop; the stream is let go as soon as the server has answered. A
// server that never answers counts as no microphone once its time is up.
bool microphoneOpens()
{
    pa_mainloop *loop = pa_mainloop_new();
    pa_context *context
        = pa_context_new(pa_mainloop_get_api(loop), AppConfig::productName.toUtf8().constData());
    pa_stream *stream = nullptr;
    bool opened = false;
    bool timedOut = false;
    pa_context_rttime_new(
        context, pa_rtclock_now() + pa_usec_t(AppConfig::soundServerAnswerMs) * PA_USEC_PER_MSEC,
        [](pa_mainloop_api *, pa_time_event *, const struct timeval *, void *flag) {
            *static_cast<bool *>(flag) = true;
        },
        &timedOut);
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        while (!timedOut) {
            const pa_context_state_t state = pa_context_get_state(context);
            if (state == PA_CONTEXT_READY && !stream) {
                const pa_sample_spec format { PA_SAMPLE_S16LE, 16000, 1 };
                stream = pa_stream_new(context, "Microphone check", &format, nullptr);
                if (!stream || pa_stream_connect_record(stream, nullptr, nullptr, PA_STREAM_NOFLAGS) < 0)
                    break;
            }
            if (!PA_CONTEXT_IS_GOOD(state))
                break;
            if (stream && pa_stream_get_state(stream) != PA_STREAM_CREATING) {
                opened = pa_stream_get_state(stream) == PA_STREAM_READY;
                break;
            }
            if (pa_mainloop_iterate(loop, 1, nullptr) < 0)
                break;
        }
    }
    if (stream) {
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
    }
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(loop);
    return opened;
}

// X11 has no capture permission: the screen is readable when the server hands out pixels.
// Only the GUI thread may read the screen; the permission check can run on another
// (it also waits on the sound server), which waits here for the GUI thread's answer.
bool screenReadable()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        bool readable = false;
        QMetaObject::invokeMethod(
            app, [&readable] { readable = screenReadable(); }, Qt::BlockingQueuedConnection);
        return readable;
    }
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
