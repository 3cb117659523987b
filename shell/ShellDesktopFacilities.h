#pragma once

#include "core/DesktopFacilities.h"

#include <QObject>

namespace lumivale {

class GlobalShortcuts;
class UrlOpener;
class WindowFacility;

// Where the actions asked for from outside the window meet: the system-wide
// keys and the single-instance channel feed it, the watchers hear it.
class ActionRelay : public QObject {
    Q_OBJECT
signals:
    void performed(const QString &action);
};

// The interface's direct facilities served by the shell's window facility,
// its URL opener and the system-wide keys, when there are any.
class ShellDesktopFacilities : public DesktopFacilities {
public:
    ShellDesktopFacilities(
        WindowFacility &window, const UrlOpener &urlOpener, GlobalShortcuts *shortcuts = nullptr);

    CommandReply callWindow(const QString &command, const QJsonObject &args = {}) override;
    Status setKeyboardWanted(bool wanted) override;
    Status openUrl(const QString &address) override;
    void watchFocus(QObject *receiver, std::function<void(bool focused)> changed) override;
    void watchBroughtForward(QObject *receiver, std::function<void()> cameForward) override;
    Status bindShortcut(const QString &action, const QString &keys) override;
    void watchActions(QObject *receiver, std::function<void(const QString &action)> performed) override;

    // Hands an action to the watchers, as a system-wide key does.
    void perform(const QString &action) { emit m_relay.performed(action); }

private:
    WindowFacility &m_window;
    const UrlOpener &m_urlOpener;
    GlobalShortcuts *m_shortcuts;
    ActionRelay m_relay;
};

} // namespace lumivale
