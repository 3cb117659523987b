/*
 * Gives the macOS build its fixed device name and platform text.
 */
#include "client/realtime/SocketAddress.h"

namespace lumivale::realtime {

DeviceDescription currentDeviceDescription()
{
    return { QStringLiteral("Apple Mac Stealth HUD"), QStringLiteral("macos") };
}

} // namespace lumivale::realtime
