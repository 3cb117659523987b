#include "core/HudActions.h"

#include <QStringList>

#include <array>

namespace lumivale::hudactions {

namespace {

// Ctrl+Alt+<key>: meeting apps, chat and editors leave that pair alone (they
// live on Ctrl, Ctrl+Shift and Alt), while Ctrl+Alt with the arrows, Delete,
// Backspace, T and L belongs to desktops and is avoided; the nudges add Shift.
constexpr std::array actions {
    HudAction { "answer", "Answer panel", "Ctrl+Alt+Return" },
    HudAction { "screenshot", "Screenshot", "Ctrl+Alt+S" },
    HudAction { "ask", "Ask dialog", "Ctrl+Alt+K" },
    HudAction { "clear-answer", "Clear answer", "Ctrl+Alt+C" },
    HudAction { "clear-transcript", "Clear transcript", "Ctrl+Alt+Shift+C" },
    HudAction { "previous", "Previous question", "Ctrl+Alt+PgUp" },
    HudAction { "next", "Next question", "Ctrl+Alt+PgDown" },
    HudAction { "hide", "Hide / show HUD", "Ctrl+Alt+H" },
    HudAction { "click-through", "Click-through", "Ctrl+Alt+P" },
    HudAction { "bring-to-cursor", "To pointer's screen", "Ctrl+Alt+B" },
    HudAction { "nudge-left", "Nudge left", "Ctrl+Alt+Shift+Left" },
    HudAction { "nudge-right", "Nudge right", "Ctrl+Alt+Shift+Right" },
    HudAction { "nudge-up", "Nudge up", "Ctrl+Alt+Shift+Up" },
    HudAction { "nudge-down", "Nudge down", "Ctrl+Alt+Shift+Down" },
};

} // namespace

std::span<const HudAction> all()
{
    return actions;
}

const HudAction *find(QStringView name)
{
    for (const HudAction &action : actions) {
        if (name == QLatin1String(action.name))
            return &action;
    }
    return nullptr;
}

QString namesList()
{
    QStringList names;
    for (const HudAction &action : actions)
        names.append(QLatin1String(action.name));
    return names.join(QStringLiteral(", "));
}

} // namespace lumivale::hudactions
