#pragma once

#include <QString>

namespace lumivale {
class LocalStorage;
}

namespace lumivale::realtime {

// "hud_", eight random base-36 characters, then the time in ms, base 36.
QString makeDeviceId();

// The stored identifier, or a new one, stored at once and kept for good.
QString deviceId(LocalStorage &storage);

} // namespace lumivale::realtime
