#pragma once

#include "services/SystemCommands.h"

namespace lumivale {

// The system commands over the operating system of this build.
// check_system_permissions prints
// "[Lumivale Permissions] System check: microphone=<bool>, screen_capture=<bool>" on standard output.
// open_browser opens only http and https addresses: anything else, which
// includes an address that a launcher could take for an option ("-..."),
// is refused and nothing starts.
class OsSystemCommands : public SystemCommands {
public:
    CommandReply captureScreen() override;
    CommandReply checkSystemPermissions() override;
    CommandReply openPrivacySettings(const std::optional<QString> &settingType) override;
    CommandReply openBrowser(const QString &url) override;
};

} // namespace lumivale
