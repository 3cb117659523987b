#pragma once

#include "core/CommandInvoker.h"
#include "overlay/ClickableRect.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <optional>

namespace lumivale {

// The bodies of the commands that act on the HUD window, called by the
// dispatcher once it has decoded their arguments. Each returns the command's
// one reply: its success value or its error text.
class WindowCommands {
public:
    virtual ~WindowCommands() = default;

    virtual CommandReply enforceScreenshareInvisibility() = 0;
    virtual CommandReply setSelectiveClickThrough(bool enabled, const QList<ClickableRect> &rects) = 0;
    virtual CommandReply setClickThrough(bool ignore) = 0;
    virtual CommandReply getAvailableMonitors() = 0;
    virtual CommandReply setScreenPosition(const QString &position) = 0;
    virtual CommandReply cycleScreen() = 0;
    virtual CommandReply moveToMonitor(std::size_t monitorIndex, const std::optional<QString> &position) = 0;
    virtual CommandReply moveToCursorScreen() = 0;
    virtual CommandReply setAutoFollowScreen(bool enabled) = 0;
    virtual CommandReply getAutoFollowScreen() = 0;
    virtual CommandReply minimizeAppWindow() = 0;
    virtual CommandReply resizeAppWindow(double width, double height) = 0;
    virtual CommandReply startDraggingWindow() = 0;
    virtual CommandReply closeAppWindow() = 0;
};

} // namespace lumivale
