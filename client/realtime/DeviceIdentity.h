#pragma once

#include <QString>

namespace lumivale {
class LocalStorage;
}

namespace lumivale::realtime {

// The stored identifier, or a new one ("hud_", eight random base-36
// characters, then the time in ms, base 36), stored at once and kept for good.
QString deviceId(LocalStorage &storage);

} // namespace lumivale::realtime
