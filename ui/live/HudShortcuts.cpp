/*
 * Catches the HUD's key chords by filtering the events of the window its item sits in. itemChange
 * moves the filter along when the item changes windows, eventFilter hands key presses to
 * actionFor, and a match is emitted as `activated` and goes no further.
 */
#include "ui/live/HudShortcuts.h"

#include <QKeyEvent>
#include <QQuickWindow>

namespace lumivale {

HudShortcuts::HudShortcuts(QQuickItem *parent)
    : QQuickItem(parent)
{
}

HudShortcuts::~HudShortcuts()
{
    // The pointer is null if the window was destroyed first, so the filter is only taken off a
    // window that still exists.
    if (m_window)
        m_window->removeEventFilter(this);
}

HudShortcuts::Action HudShortcuts::actionFor(int key, Qt::KeyboardModifiers modifiers)
{
    if (!(modifiers & (Qt::ControlModifier | Qt::MetaModifier)))
        return Action::None;
    const bool shift = modifiers & Qt::ShiftModifier;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_J:
        return Action::ToggleAnswer;
    // Without Shift this is no match, so Ctrl+S still reaches the window and its items.
    case Qt::Key_S:
        return shift ? Action::Screenshot : Action::None;
    case Qt::Key_K:
        return Action::ToggleAsk;
    case Qt::Key_Backspace:
        return shift ? Action::ClearTranscript : Action::ClearAnswer;
    case Qt::Key_Left:
        return Action::PreviousQuestion;
    case Qt::Key_Right:
        return Action::NextQuestion;
    default:
        return Action::None;
    }
}

bool HudShortcuts::eventFilter(QObject *watched, QEvent *event)
{
    // The window sees a key before any item does, so a text field with the keys never
    // gets the table's chords (Ctrl+Backspace does not delete a word there).
    if (event->type() == QEvent::KeyPress && isEnabled()) {
        auto *key = static_cast<QKeyEvent *>(event);
        const Action action = actionFor(key->key(), key->modifiers());
        // Returning true ends the delivery of the event; a key without an action goes on as usual.
        if (action != Action::None) {
            emit activated(action);
            return true;
        }
    }
    return QQuickItem::eventFilter(watched, event);
}

void HudShortcuts::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange) {
        // The old window must be released before the pointer is overwritten, or its keys would
        // still trigger actions here. The new window is null when the item leaves its scene.
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = value.window;
        if (m_window)
            m_window->installEventFilter(this);
    }
    QQuickItem::itemChange(change, value);
}

} // namespace lumivale
