#pragma once

#include "core/CommandInvoker.h"
#include "core/Result.h"

#include <QJsonObject>
#include <QString>

#include <functional>

class QObject;

namespace lumivale {

// What the interface may ask of the shell directly, besides the command
// table: a window operation behind the window's permission list, the
// keyboard for a text field, opening a mail, telephone or web address
// with the desktop's handler, word of the window's focus and exposure, and
// the actions asked for from outside the window. The shell
// implements it; the interface never sees the shell's classes.
class DesktopFacilities {
public:
    virtual ~DesktopFacilities() = default;

    // The reply of the window operation `command` (e.g. "set_size", "start_dragging").
    virtual CommandReply callWindow(const QString &command, const QJsonObject &args = {}) = 0;

    // true: the window takes the keyboard; false: it gives it back to the
    // window that had it (once, if it took it).
    virtual Status setKeyboardWanted(bool wanted) = 0;

    // Refuses what isOpenableAddress() rejects; otherwise reports whether the desktop opened it.
    virtual Status openUrl(const QString &address) = 0;

    // Calls `changed` each time the window gains (true) or loses (false) the
    // focus, until `receiver` is destroyed.
    virtual void watchFocus(QObject *receiver, std::function<void(bool focused)> changed) = 0;

    // Calls `cameForward` each time the window comes into view: shown,
    // un-minimised, back on the current desktop or uncovered. A window that
    // never takes the focus hears of the user's return to it only this way.
    // Until `receiver` is destroyed.
    virtual void watchBroughtForward(QObject *receiver, std::function<void()> cameForward) = 0;

    // A system-wide key for the action named `action` (see HudActions.h):
    // `keys` is portable key-sequence text such as "Ctrl+Alt+Return", empty to
    // unbind. Failure says in words why the key is not bound (another program
    // holds it, the desktop offers no such keys); the action then has none.
    virtual Status bindShortcut(const QString &action, const QString &keys) = 0;

    // Calls `performed` with each action asked for from outside the window
    // (a system-wide key, `lumivale-desktop --action NAME`), until `receiver`
    // is destroyed.
    virtual void watchActions(QObject *receiver, std::function<void(const QString &action)> performed) = 0;
};

} // namespace lumivale
