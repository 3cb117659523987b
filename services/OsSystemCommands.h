#pragma once

#include "services/SystemCommands.h"
#include "services/SystemPlatform.h"

#include <memory>

namespace lumivale {

// The system commands over an operating system, by default the one of this build.
// check_system_permissions prints
// "[Lumivale Permissions] System check: microphone=<bool>, screen_capture=<bool>" on standard output.
// open_browser opens only http and https addresses: anything else, which
// includes an address that a launcher could take for an option ("-..."),
// is refused and nothing starts.
class OsSystemCommands : public SystemCommands {
public:
    explicit OsSystemCommands(std::unique_ptr<SystemPlatform> platform = createSystemPlatform());

    CommandReply captureScreen() override;
    CommandReply checkSystemPermissions() override;
    CommandReply openPrivacySettings(const std::optional<QString> &settingType) override;
    CommandReply openBrowser(const QString &url) override;

private:
    std::unique_ptr<SystemPlatform> m_platform;
};

} // namespace lumivale
