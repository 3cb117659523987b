/*
 * Gives the Windows build its fixed device name and platform text.
 */
#include "client/realtime/SocketAddress.h"

namespace lumivale::realtime {

DeviceDescription currentDeviceDescription()
{
    return { QStringLiteral("Windows PC Stealth HUD"), QStringLiteral("windows") };
}

} // namespace lumivale::realtime
