/*
 * Gives the Linux build its fixed device name and platform text.
 */
#include "client/realtime/SocketAddress.h"

namespace lumivale::realtime {

DeviceDescription currentDeviceDescription()
{
    return { QStringLiteral("Linux PC Stealth HUD"), QStringLiteral("linux") };
}

} // namespace lumivale::realtime
