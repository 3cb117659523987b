#include "shell/ShellDesktopFacilities.h"

#include "shell/UrlOpener.h"
#include "shell/WindowFacility.h"

namespace lumivale {

ShellDesktopFacilities::ShellDesktopFacilities(WindowFacility &window, const UrlOpener &urlOpener)
    : m_window(window)
    , m_urlOpener(urlOpener)
{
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

} // namespace lumivale
