#pragma once

#include "core/DesktopFacilities.h"

namespace lumivale {

class UrlOpener;
class WindowFacility;

// The interface's direct facilities served by the shell's window facility
// and its URL opener.
class ShellDesktopFacilities : public DesktopFacilities {
public:
    ShellDesktopFacilities(WindowFacility &window, const UrlOpener &urlOpener);

    CommandReply callWindow(const QString &command, const QJsonObject &args = {}) override;
    Status setKeyboardWanted(bool wanted) override;
    Status openUrl(const QString &address) override;
    void watchFocus(QObject *receiver, std::function<void(bool focused)> changed) override;
    void watchBroughtForward(QObject *receiver, std::function<void()> cameForward) override;

private:
    WindowFacility &m_window;
    const UrlOpener &m_urlOpener;
};

} // namespace lumivale
