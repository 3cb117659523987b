/*
 * Turns the interface's calls into named commands with JSON arguments and makes up for failed
 * ones. A failure is logged, then answered with a fixed value, with the same job done through the
 * window facility or the microphone probe, or, for web pages, with the next way of opening them.
 * The audio checks are the exception to calling and returning on one thread: they run on detached
 * threads and queue their answer back to the GUI thread. Those threads share the command table and
 * the probe with this object by reference, so both must outlive them.
 */
#include "client/bridge/WindowManager.h"

#include "client/QmlSingletonInstance.h"
#include "client/bridge/MicrophoneProbe.h"
#include "core/DesktopFacilities.h"
#include "core/OpenableAddress.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QJsonArray>
#include <QPointer>
#include <QUrl>

#include <thread>

namespace lumivale {

namespace {

// The command's text, or the fallback when the command failed, gave something other than a string,
// or gave an empty one.
QString textOr(const std::optional<QJsonValue> &result, const QString &fallback)
{
    if (!result || !result->isString() || result->toString().isEmpty())
        return fallback;
    return result->toString();
}

// A free function, so that a detached thread can use it without touching a WindowManager. The
// reply is handed on unchanged: the caller still decides on the fallback.
CommandReply invokeLoggedOn(CommandInvoker &commands, const QString &name, const QJsonObject &args)
{
    CommandReply reply = commands.invoke(name, args);
    if (!reply)
        qWarning().noquote() << QStringLiteral("[WindowManager] invoke('%1') error / dev fallback:").arg(name)
                             << reply.error();
    return reply;
}

// From a thread of the audio checks: `answer` runs on the GUI thread while the receiver lives.
void deliver(QPointer<QObject> receiver, std::function<void()> answer)
{
    // The application object is the context, not the receiver: the receiver may be gone before the
    // call is queued, while the application object lives on the GUI thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [receiver = std::move(receiver), answer = std::move(answer)] {
            // Tested when the queued call runs, not when it is posted. For a receiver that lives
            // on the GUI thread, nothing can delete it between this test and the answer.
            if (receiver)
                answer();
        },
        Qt::QueuedConnection);
}

} // namespace

WindowManager::WindowManager(CommandInvoker &commands, DesktopFacilities &desktop,
    MicrophoneProbe &microphone, bool canExcludeFromCapture, QObject *parent)
    : QObject(parent)
    , m_commands(commands)
    , m_desktop(desktop)
    , m_microphone(microphone)
    , m_canExcludeFromCapture(canExcludeFromCapture)
{
    m_desktop.watchFocus(this, [this](bool focused) { emit windowFocusChanged(focused); });
    m_desktop.watchBroughtForward(this, [this] { emit windowBroughtForward(); });
}

WindowManager *WindowManager::create(QQmlEngine *, QJSEngine *)
{
    return QmlSingletonInstance<WindowManager>::get();
}

CommandReply WindowManager::invokeLogged(const QString &name, const QJsonObject &args)
{
    return invokeLoggedOn(m_commands, name, args);
}

// A command that succeeds with a JSON null still gives a filled optional. Callers that only ask
// whether it worked test the optional itself; callers that need a value must test its type too.
std::optional<QJsonValue> WindowManager::invokeCommand(const QString &name, const QJsonObject &args)
{
    const CommandReply reply = invokeLogged(name, args);
    return reply ? std::optional<QJsonValue>(*reply) : std::nullopt;
}

// One entry shaped like a monitor of the command's list, so that a caller of
// getAvailableMonitors() has an entry to work with even without the command.
QVariantMap WindowManager::fallbackMonitor()
{
    return {
        { QStringLiteral("name"), QStringLiteral("Main Display (Screen 1)") },
        { QStringLiteral("x"), 0 },
        { QStringLiteral("y"), 0 },
        { QStringLiteral("width"), 1920 },
        { QStringLiteral("height"), 1080 },
        { QStringLiteral("scale_factor"), 2 },
        { QStringLiteral("is_current"), true },
    };
}

QVariantList WindowManager::getAvailableMonitors()
{
    const std::optional<QJsonValue> monitors = invokeCommand(QStringLiteral("get_available_monitors"));
    // An empty list is treated like a failure, so the caller gets at least one monitor.
    if (!monitors || !monitors->isArray() || monitors->toArray().isEmpty())
        return { fallbackMonitor() };
    return monitors->toArray().toVariantList();
}

QString WindowManager::cycleScreen()
{
    return textOr(invokeCommand(QStringLiteral("cycle_screen")), QStringLiteral("Switched screen"));
}

void WindowManager::moveToMonitor(int index, const QString &position)
{
    invokeCommand(QStringLiteral("move_to_monitor"),
        { { QStringLiteral("monitorIndex"), index }, { QStringLiteral("position"), position } });
}

void WindowManager::setScreenPosition(const QString &position)
{
    invokeCommand(QStringLiteral("set_screen_position"), { { QStringLiteral("position"), position } });
}

void WindowManager::closeAppWindow()
{
    invokeCommand(QStringLiteral("close_app_window"));
}

QString WindowManager::moveToCursorScreen()
{
    return textOr(
        invokeCommand(QStringLiteral("move_to_cursor_screen")), QStringLiteral("Moved to active screen"));
}

void WindowManager::setAutoFollowScreen(bool enabled)
{
    invokeCommand(QStringLiteral("set_auto_follow_screen"), { { QStringLiteral("enabled"), enabled } });
}

bool WindowManager::getAutoFollowScreen()
{
    const std::optional<QJsonValue> enabled = invokeCommand(QStringLiteral("get_auto_follow_screen"));
    // Following is assumed to be on when the command fails or answers with anything but a boolean;
    // only an explicit false turns it off here.
    return enabled && enabled->isBool() ? enabled->toBool() : true;
}

void WindowManager::setSelectiveClickThrough(bool enabled, const QVariantList &rects)
{
    invokeCommand(QStringLiteral("set_selective_click_through"),
        { { QStringLiteral("enabled"), enabled },
            { QStringLiteral("rects"), QJsonArray::fromVariantList(rects) } });
}

// Tries the command first and the window facility second. When both fail there are two warnings,
// one from invokeLogged() and one from here, and the window keeps its size.
void WindowManager::resizeWindow(double width, double height)
{
    if (invokeCommand(QStringLiteral("resize_app_window"),
            { { QStringLiteral("width"), width }, { QStringLiteral("height"), height } }))
        return;
    const CommandReply resized = m_desktop.callWindow(QStringLiteral("set_size"),
        { { QStringLiteral("width"), width }, { QStringLiteral("height"), height } });
    if (!resized)
        qWarning().noquote() << "[WindowManager] resizeWindow fallback / error:" << resized.error();
}

void WindowManager::openPrivacySettings(const QString &settingType)
{
    invokeCommand(
        QStringLiteral("open_privacy_settings"), { { QStringLiteral("settingType"), settingType } });
}

void WindowManager::startDragging()
{
    // Tests that the command succeeded, not what it returned: a null result also means the drag
    // has begun, and starting a second one through the facility would be wrong.
    if (invokeCommand(QStringLiteral("start_dragging_window")))
        return;
    const CommandReply dragging = m_desktop.callWindow(QStringLiteral("start_dragging"));
    if (!dragging)
        qWarning().noquote() << "[WindowManager] startDragging fallback / error:" << dragging.error();
}

// Goes straight to the window facility, as there is no command for it; a failure is only logged.
void WindowManager::setDrawnArea(const QVariantList &rects)
{
    const CommandReply shaped = m_desktop.callWindow(QStringLiteral("set_drawn_area"),
        { { QStringLiteral("rects"), QJsonArray::fromVariantList(rects) } });
    if (!shaped)
        qWarning().noquote() << "[WindowManager] setDrawnArea failed:" << shaped.error();
}

// Fails with the command's own error, or with a fixed text when the command succeeded without
// giving a string. The text itself is not examined, so an empty string passes as an image.
Result<QString> WindowManager::screenshot()
{
    const CommandReply reply = invokeLogged(QStringLiteral("capture_screen"));
    if (!reply)
        return Result<QString>::failure(reply.error());
    if (!reply->isString())
        return Result<QString>::failure(QStringLiteral("the capture gave no image"));
    return reply->toString();
}

QVariant WindowManager::captureScreen()
{
    const Result<QString> image = screenshot();
    // An invalid QVariant is what QML sees as undefined; the reason for the failure is dropped
    // here, and screenshot() is the way to keep it.
    return image ? QVariant(*image) : QVariant();
}

QVariantMap WindowManager::checkSystemPermissions()
{
    return permissionsThrough(m_commands, m_microphone);
}

// Static, with all it needs passed in, because checkAudioAccess() calls it from another thread.
// Opens the microphone itself when the command gives no usable answer, so it can take as long as
// the sound system does.
QVariantMap WindowManager::permissionsThrough(CommandInvoker &commands, MicrophoneProbe &microphone)
{
    const CommandReply permissions = invokeLoggedOn(commands, QStringLiteral("check_system_permissions"), {});
    // The test is for a boolean, not for true: a reply of microphone false is a valid answer and
    // is returned as it is. A reply that is not an object turns into an empty one and fails the
    // test.
    if (permissions && permissions->toObject().value(QStringLiteral("microphone")).isBool())
        return permissions->toObject().toVariantMap();
    // Only the microphone is measured here; screen_capture is a fixed true.
    return { { QStringLiteral("microphone"), microphone.microphoneAvailable() },
        { QStringLiteral("screen_capture"), true } };
}

// Returns at once. The thread captures references to the command table and the probe, never
// `this`, so the WindowManager may be destroyed while a check is still waiting.
void WindowManager::checkAudioAccess(
    bool withMicrophone, QObject *receiver, std::function<void(const AudioAccess &)> done)
{
    // Detached: a sound server that never answers keeps this thread, never the
    // program's exit. The guard is made here, on the receiver's thread.
    std::thread([&commands = m_commands, &microphone = m_microphone, withMicrophone,
                    receiver = QPointer<QObject>(receiver), done = std::move(done)]() mutable {
        AudioAccess access;
        access.permissions = permissionsThrough(commands, microphone);
        // The probe gives the reason that a plain false lacks. If the command gave no answer,
        // permissionsThrough() has already opened the microphone once, so a refusal then leads to
        // a second opening.
        if (withMicrophone && !access.permissions.value(QStringLiteral("microphone")).toBool())
            access.microphone = microphone.check();
        // Moving the captures out is why the outer lambda is mutable. The result travels by value,
        // since this thread's locals are gone when the answer runs.
        deliver(std::move(receiver), [done = std::move(done), access = std::move(access)] { done(access); });
    }).detach();
}

// Skips the permissions command and reports the probe's result alone, with the same lifetime rules
// as checkAudioAccess().
void WindowManager::checkMicrophoneAccess(QObject *receiver, std::function<void(MicrophoneCheck)> done)
{
    std::thread([&microphone = m_microphone, receiver = QPointer<QObject>(receiver),
                    done = std::move(done)]() mutable {
        const MicrophoneCheck check = microphone.check();
        deliver(std::move(receiver), [done = std::move(done), check] { done(check); });
    }).detach();
}

void WindowManager::keyboardWanted(bool wanted)
{
    const Status changed = m_desktop.setKeyboardWanted(wanted);
    if (!changed)
        qWarning().noquote() << "[WindowManager] keyboardWanted failed:" << changed.error();
}

void WindowManager::enforceScreenshareInvisibility()
{
    // Invoked directly, as invokeLogged() would add a second warning to the one below.
    const CommandReply reply = m_commands.invoke(QStringLiteral("enforce_screenshare_invisibility"), {});
    if (reply)
        qInfo().noquote() << "[Lumivale Desktop] Enforced OS screen-share invisibility.";
    else
        qWarning().noquote() << "[Lumivale Desktop] Enforce invisibility stub:" << reply.error();
}

QString WindowManager::microphoneFailure()
{
    // Runs on the calling thread, which waits until the probe has answered;
    // checkMicrophoneAccess() is the form that does not wait.
    switch (m_microphone.check()) {
    case MicrophoneCheck::Available:
        return {};
    case MicrophoneCheck::Denied:
        return QStringLiteral("denied");
    case MicrophoneCheck::NoDevice:
        return QStringLiteral("no-device");
    case MicrophoneCheck::Busy:
        return QStringLiteral("busy");
    }
    return {};
}

QString WindowManager::bringWindowForward()
{
    // The order matters, and the first failure ends the loop: if "unminimize" fails, "set_focus"
    // is not sent and the window stays shown but possibly minimised.
    for (const char *command : { "show", "unminimize", "set_focus" }) {
        const CommandReply reply = m_desktop.callWindow(QLatin1String(command));
        if (!reply)
            return reply.error();
    }
    return {};
}

// Unlike openPrivacySettings(), tells the caller whether the command succeeded, so the guide can
// react.
bool WindowManager::openPrivacyPane(const QString &settingType)
{
    const CommandReply reply = m_commands.invoke(
        QStringLiteral("open_privacy_settings"), { { QStringLiteral("settingType"), settingType } });
    if (!reply)
        qWarning().noquote() << "[Lumivale] open_privacy_settings invoke fallback:" << reply.error();
    return reply.ok();
}

// First of three steps, each tried only when the one before reports a failure: the command, the
// open facility in openSignInPage(), then the desktop in openInBrowserWindow().
void WindowManager::openExternalUrl(const QString &url)
{
    const CommandReply reply
        = m_commands.invoke(QStringLiteral("open_browser"), { { QStringLiteral("url"), url } });
    if (reply)
        return;
    qWarning().noquote() << "[Lumivale] invoke open_browser failed, trying shell plugin:" << reply.error();
    openSignInPage(url);
}

// Also an entry point of its own, which skips the command and starts at the second step.
void WindowManager::openSignInPage(const QString &url)
{
    const Status opened = m_desktop.openUrl(url);
    if (opened)
        return;
    qWarning().noquote() << "[Lumivale] shell open failed, trying window.open:" << opened.error();
    openInBrowserWindow(url);
}

void WindowManager::openInBrowserWindow(const QString &url)
{
    // The same rule as the open facility: a page may only send us to web,
    // mail or telephone addresses, never to local files or other handlers.
    if (!isOpenableAddress(url))
        return;
    QDesktopServices::openUrl(QUrl(url));
}

} // namespace lumivale
