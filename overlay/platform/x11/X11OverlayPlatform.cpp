#include "overlay/Overlay.h"
#include "overlay/PanelConverter.h"
#include "overlay/platform/portal/PortalGlobalShortcuts.h"
#include "overlay/platform/x11/X11GlobalShortcuts.h"
#include "overlay/platform/x11/X11KeyboardFocus.h"
#include "overlay/platform/x11/X11PanelBackend.h"
#include "overlay/platform/x11/X11PingAnswer.h"
#include "overlay/platform/x11/X11PlatformWindow.h"
#include "overlay/platform/x11/X11WindowShape.h"

#include <QGuiApplication>

namespace lumivale {

OverlayPlatform createOverlayPlatform(QWindow *window)
{
    X11PingAnswer::install();
    auto panel = std::make_unique<X11PanelBackend>(window);
    // Window managers such as i3 honour the states of a window only as they
    // find them at its first map, so the panel hints go on now, as
    // properties; the setup hook asks for them again by message. The one
    // failure on X11 (no capture exclusion) is reported by the setup hook.
    if (!window->isVisible())
        (void)convertToFloatingPanel(*panel);
    return { std::make_unique<X11PlatformWindow>(window), std::move(panel),
        std::make_unique<X11KeyboardFocus>(window), std::make_unique<X11WindowShape>(window) };
}

std::unique_ptr<GlobalShortcuts> createGlobalShortcuts(QObject *parent)
{
    // Under Wayland, X11 grabs would only hear keys typed into other X11
    // programs: there the portal, or nothing.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        if (PortalGlobalShortcuts::offeredOn(bus))
            return std::make_unique<PortalGlobalShortcuts>(bus, parent);
        return std::make_unique<UnavailableGlobalShortcuts>(
            QStringLiteral("This desktop offers no system-wide shortcuts; bind "
                           "\"lumivale-desktop --action NAME\" in its keyboard settings"),
            parent);
    }
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11)
        return std::make_unique<X11GlobalShortcuts>(x11->connection(), parent);
    return std::make_unique<UnavailableGlobalShortcuts>(
        QStringLiteral("No system-wide shortcuts without a desktop session"), parent);
}

} // namespace lumivale
