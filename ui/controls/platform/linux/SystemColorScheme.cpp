/*
 * Starts the portal watcher on the session bus; the scheme owns it as parent.
 */
#include "ui/controls/ColorScheme.h"
#include "ui/controls/platform/linux/PortalColorScheme.h"

namespace lumivale {

void watchSystemColorScheme(ColorScheme &scheme)
{
    new PortalColorScheme(scheme, QDBusConnection::sessionBus(), &scheme);
}

} // namespace lumivale
