/*
 * Serves the interface's desktop requests by forwarding them to the window facility, the URL
 * opener and the system-wide shortcuts. Actions from the shortcuts and from perform() go out
 * through one relay signal, so a watcher hears both alike.
 */
#include "shell/ShellDesktopFacilities.h"

#include "overlay/GlobalShortcuts.h"
#include "shell/UrlOpener.h"
#include "shell/WindowFacility.h"

namespace lumivale {

ShellDesktopFacilities::ShellDesktopFacilities(
    WindowFacility &window, const UrlOpener &urlOpener, GlobalShortcuts *shortcuts)
    : m_window(window)
    , m_urlOpener(urlOpener)
    , m_shortcuts(shortcuts)
{
    // The shortcuts are optional; without them the relay still carries actions given to perform().
    if (m_shortcuts)
        QObject::connect(m_shortcuts, &GlobalShortcuts::activated, &m_relay, &ActionRelay::performed);
}

CommandReply ShellDesktopFacilities::callWindow(const QString &command, const QJsonObject &args)
{
    return m_window.call(command, args);
}

Status ShellDesktopFacilities::setKeyboardWanted(bool wanted)
{
    return m_window.setKeyboardWanted(wanted);
}

Status ShellDesktopFacilities::openUrl(const QString &address)
{
    return m_urlOpener.open(address);
}

void ShellDesktopFacilities::watchFocus(QObject *receiver, std::function<void(bool focused)> changed)
{
    m_window.watchFocus(receiver, std::move(changed));
}

void ShellDesktopFacilities::watchBroughtForward(QObject *receiver, std::function<void()> cameForward)
{
    m_window.watchBroughtForward(receiver, std::move(cameForward));
}

Status ShellDesktopFacilities::bindShortcut(const QString &action, const QString &keys)
{
    const QKeySequence sequence = QKeySequence::fromString(keys, QKeySequence::PortableText);
    // Blank text passes as an empty sequence. Text that does not parse is refused, and so is
    // "Ctrl+K, Ctrl+C", which counts as two combinations.
    if (!keys.trimmed().isEmpty() && (sequence.isEmpty() || sequence.count() != 1))
        return Status::failure(QStringLiteral("\"%1\" is not one key combination").arg(keys));
    // Without shortcuts an empty binding still succeeds, as there is nothing to bind.
    if (!m_shortcuts)
        return sequence.isEmpty() ? Status()
                                  : Status::failure(QStringLiteral("No system-wide shortcuts here"));
    return m_shortcuts->bind(action, sequence);
}

void ShellDesktopFacilities::watchActions(
    QObject *receiver, std::function<void(const QString &action)> performed)
{
    // Passing the receiver as context ends the connection when it is destroyed.
    QObject::connect(&m_relay, &ActionRelay::performed, receiver, std::move(performed));
}

} // namespace lumivale
