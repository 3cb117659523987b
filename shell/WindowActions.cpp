#include "shell/WindowActions.h"

#include "core/HudActions.h"
#include "overlay/WindowCommands.h"
#include "shell/WindowFacility.h"

#include <QJsonObject>
#include <QWindow>

namespace lumivale {

bool performWindowAction(
    const QString &action, QWindow &window, WindowCommands &overlay, WindowFacility &facility)
{
    if (action == QLatin1String("hide")) {
        if (window.isVisible()) {
            // A text field that had the keyboard gives it back before the window goes.
            (void)facility.setKeyboardWanted(false);
            window.hide();
        } else {
            window.show();
            // Mapped again, the window is a new one to the window manager: the
            // panel's states go on once more.
            (void)overlay.enforceScreenshareInvisibility();
        }
        return true;
    }
    if (action == QLatin1String("bring-to-cursor")) {
        (void)overlay.moveToCursorScreen();
        return true;
    }
    static const struct {
        const char *name;
        int dx;
        int dy;
    } nudges[] = {
        { "nudge-left", -1, 0 },
        { "nudge-right", 1, 0 },
        { "nudge-up", 0, -1 },
        { "nudge-down", 0, 1 },
    };
    for (const auto &nudge : nudges) {
        if (action == QLatin1String(nudge.name)) {
            const QPoint to = window.position() + QPoint(nudge.dx, nudge.dy) * hudactions::nudgeStep;
            (void)facility.call(QStringLiteral("set_position"),
                { { QStringLiteral("x"), to.x() }, { QStringLiteral("y"), to.y() } });
            return true;
        }
    }
    return false;
}

} // namespace lumivale
