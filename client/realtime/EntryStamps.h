#pragma once

#include <QString>

namespace lumivale::realtime {

// n random characters from 0-9a-z.
QString randomBase36(int n);
// The time in ms since 1970 in decimal, then three random base-36 characters.
QString newEntryId();
// Local time as HH:MM, 24-hour clock.
QString timeStamp();

} // namespace lumivale::realtime
