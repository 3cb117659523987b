#pragma once

#include "client/bridge/MicrophoneProbe.h"
#include "core/CommandInvoker.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace lumivale {

class DesktopFacilities;

// The interface's side of the command table: one wrapper per command, each
// turning a failed or missing command into a logged warning and a fallback
// (a fixed value, or the same job done through the window facility, the
// open facility or a microphone probe), so that no failure reaches a screen.
// Commands run on the GUI thread, so every call here returns its result;
// checkAudioAccess() alone runs its work on a thread of its own.
class WindowManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Whether this platform really keeps the window out of screen capture
    // and sharing (X11 cannot): the screens claim invisibility only then.
    Q_PROPERTY(bool canExcludeFromCapture READ canExcludeFromCapture CONSTANT)
public:
    WindowManager(CommandInvoker &commands, DesktopFacilities &desktop, MicrophoneProbe &microphone,
        bool canExcludeFromCapture = false, QObject *parent = nullptr);

    bool canExcludeFromCapture() const { return m_canExcludeFromCapture; }

    static WindowManager *create(QQmlEngine *, QJSEngine *);

    // The command's result, or nothing (logged) when it failed.
    std::optional<QJsonValue> invokeCommand(const QString &name, const QJsonObject &args = {});
    // The same, keeping the failure's text.
    CommandReply invokeLogged(const QString &name, const QJsonObject &args = {});

    Q_INVOKABLE QVariantList getAvailableMonitors();
    Q_INVOKABLE QString cycleScreen();
    Q_INVOKABLE void moveToMonitor(int index, const QString &position = QStringLiteral("top-right"));
    Q_INVOKABLE void setScreenPosition(const QString &position);
    Q_INVOKABLE void closeAppWindow();
    Q_INVOKABLE QString moveToCursorScreen();
    Q_INVOKABLE void setAutoFollowScreen(bool enabled);
    Q_INVOKABLE bool getAutoFollowScreen();
    // rects: ClickableRect objects ({x, y, width, height}) or arrays of four numbers.
    Q_INVOKABLE void setSelectiveClickThrough(bool enabled, const QVariantList &rects = {});
    Q_INVOKABLE void resizeWindow(double width, double height);
    Q_INVOKABLE void openPrivacySettings(const QString &settingType = QStringLiteral("microphone"));
    Q_INVOKABLE void startDragging();
    // What the window draws, as {x, y, width, height} rectangles in points; an
    // empty list is the whole window. Where no compositor blends a transparent
    // window, the shell cuts the window to it.
    Q_INVOKABLE void setDrawnArea(const QVariantList &rects);
    // The screenshot as Base64 JPEG text; undefined on failure.
    Q_INVOKABLE QVariant captureScreen();
    // The same, or why there is none (the platform's own words where it gave any).
    Result<QString> screenshot();
    // {microphone, screen_capture}
    Q_INVOKABLE QVariantMap checkSystemPermissions();

    struct AudioAccess {
        // {microphone, screen_capture}
        QVariantMap permissions;
        // The microphone opened once: asked for only when the permissions
        // do not allow it.
        std::optional<MicrophoneCheck> microphone;
    };
    // The same permissions, and with withMicrophone the microphone opened once,
    // away from the GUI thread: both talk to the sound server, which can take
    // long or never answer, and the window must go on drawing meanwhile.
    // `done` runs on the GUI thread, unless `receiver` is gone by then. The
    // work uses the command table and the microphone probe, not this object.
    void checkAudioAccess(
        bool withMicrophone, QObject *receiver, std::function<void(const AudioAccess &)> done);
    // The microphone opened once, away from the GUI thread in the same way.
    void checkMicrophoneAccess(QObject *receiver, std::function<void(MicrophoneCheck)> done);

    // The HUD never takes the keyboard from the user's meeting by itself.
    // Every text input calls this with true when the user clicks into it (and
    // the ask dialog when it opens), and with false when it is left: Escape,
    // submit, a click outside, the dialog closed. The keyboard then goes back
    // to the window that had it.
    Q_INVOKABLE void keyboardWanted(bool wanted);

    // Once, when the interface has loaded.
    Q_INVOKABLE void enforceScreenshareInvisibility();
    // The permission guide's settings buttons: settingType "screen" or "mic".
    // False (logged) when no settings pane could be opened.
    Q_INVOKABLE bool openPrivacyPane(const QString &settingType);
    // Opens the microphone once, as the launch and the guide's re-test do.
    MicrophoneCheck checkMicrophone() { return m_microphone.check(); }
    // A web page in the user's browser: the command, else the open facility,
    // else the desktop directly.
    Q_INVOKABLE void openExternalUrl(const QString &url);
    // The sign-in page: the open facility, else the desktop directly.
    Q_INVOKABLE void openSignInPage(const QString &url);

    // Why the microphone cannot be used: "denied", "no-device", "busy", or
    // an empty text when it can.
    Q_INVOKABLE QString microphoneFailure();

    // Show, un-minimise and focus the window: the first failure's text, or
    // an empty text when all three were done.
    Q_INVOKABLE QString bringWindowForward();

    static QVariantMap fallbackMonitor();

signals:
    // The shell's word that the window gained or lost the focus.
    void windowFocusChanged(bool focused);
    // The shell's word that the window came into view (shown, un-minimised, uncovered).
    void windowBroughtForward();

private:
    static QVariantMap permissionsThrough(CommandInvoker &commands, MicrophoneProbe &microphone);
    // The last step of opening a page, once the others have failed.
    void openInBrowserWindow(const QString &url);

    CommandInvoker &m_commands;
    DesktopFacilities &m_desktop;
    MicrophoneProbe &m_microphone;
    const bool m_canExcludeFromCapture;
};

} // namespace lumivale
