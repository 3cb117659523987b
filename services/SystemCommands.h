#pragma once

#include "core/CommandInvoker.h"

#include <QString>

#include <optional>

namespace lumivale {

// The bodies of the commands that talk to the operating system only (screen
// capture, permissions, links): none of them touches the window or the
// managed state. Each returns the command's one reply.
class SystemCommands {
public:
    virtual ~SystemCommands() = default;

    virtual CommandReply captureScreen() = 0;
    virtual CommandReply checkSystemPermissions() = 0;
    virtual CommandReply openPrivacySettings(const std::optional<QString> &settingType) = 0;
    virtual CommandReply openBrowser(const QString &url) = 0;
};

} // namespace lumivale
