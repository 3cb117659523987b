/*
 * Passes the user's screen choices to the window manager and keeps the auto-follow flag, the
 * position and a short message for display. Without a window manager the actions do nothing. Those
 * that can move the HUD to another screen read the monitor list again afterwards, so the row
 * marked as current follows the move. reload() takes over the window manager's state without
 * showing a message.
 */
#include "ui/position/ScreenPositionState.h"

#include "client/bridge/WindowManager.h"
#include "core/DisplaySession.h"

#include <QTimer>

namespace lumivale {

QString ScreenPositionState::pointerNote()
{
    // Through XWayland the HUD sees the pointer only over X11 windows.
    if (!isWaylandSession())
        return {};
    return QStringLiteral("On this Wayland desktop the HUD follows the pointer only over X11 windows.");
}

ScreenPositionState::ScreenPositionState(QObject *parent)
    : QObject(parent)
    , m_positions({ { QStringLiteral("top-left"), QStringLiteral("Top Left") },
          { QStringLiteral("top-center"), QStringLiteral("Top Center") },
          { QStringLiteral("top-right"), QStringLiteral("Top Right") },
          { QStringLiteral("bottom-left"), QStringLiteral("Bottom Left") },
          { QStringLiteral("center"), QStringLiteral("Center") },
          { QStringLiteral("bottom-right"), QStringLiteral("Bottom Right") } })
{
    connect(&m_monitors, &MonitorListModel::countChanged, this, &ScreenPositionState::monitorsChanged);
}

void ScreenPositionState::reload()
{
    if (!m_windowManager)
        return;
    reloadMonitors();
    const bool autoFollow = m_windowManager->getAutoFollowScreen();
    if (autoFollow != m_autoFollow) {
        m_autoFollow = autoFollow;
        emit autoFollowChanged();
    }
}

// Does not check m_windowManager itself; its callers have done so before they get here.
void ScreenPositionState::reloadMonitors()
{
    m_monitors.setMonitors(m_windowManager->getAvailableMonitors());
}

void ScreenPositionState::setAutoFollow(bool enabled)
{
    if (!m_windowManager)
        return;
    if (enabled != m_autoFollow) {
        m_autoFollow = enabled;
        emit autoFollowChanged();
    }
    // Sent even when the flag already matches, because the window manager's own setting may have
    // changed since the last reload().
    m_windowManager->setAutoFollowScreen(enabled);
    showMessage(enabled ? QStringLiteral("Auto-follow display enabled")
                        : QStringLiteral("Auto-follow display disabled"),
        2000);
}

void ScreenPositionState::bringToCursor()
{
    if (!m_windowManager)
        return;
    // The move runs while the argument is evaluated, so the list read on the next line already
    // reflects it.
    showMessage(m_windowManager->moveToCursorScreen(), 2500);
    reloadMonitors();
}

void ScreenPositionState::cycle()
{
    if (!m_windowManager)
        return;
    showMessage(m_windowManager->cycleScreen(), 2500);
    reloadMonitors();
}

void ScreenPositionState::moveToMonitor(int index)
{
    if (!m_windowManager)
        return;
    m_windowManager->moveToMonitor(index, m_position);
    // The index counts from 0 and the text from 1: index 0 reads "Moved to Screen 1".
    showMessage(QStringLiteral("Moved to Screen %1").arg(index + 1), 2000);
    reloadMonitors();
}

void ScreenPositionState::choosePosition(const QString &positionId)
{
    if (!m_windowManager)
        return;
    m_windowManager->setScreenPosition(positionId);
    if (positionId != m_position) {
        m_position = positionId;
        emit positionChanged();
    }
    QString spoken = positionId;
    // Only the first dash is replaced, which is enough for the ids listed here: "top-left" becomes
    // "top left", and "center" stays as it is.
    if (const qsizetype dash = spoken.indexOf(QLatin1Char('-')); dash >= 0)
        spoken[dash] = QLatin1Char(' ');
    showMessage(QStringLiteral("Positioned at ") + spoken, 1800);
}

void ScreenPositionState::showMessage(const QString &text, int clearAfterMs)
{
    setMessage(text);
    QTimer::singleShot(clearAfterMs, this, [this] { setMessage({}); });
}

void ScreenPositionState::setMessage(const QString &text)
{
    if (text == m_message)
        return;
    m_message = text;
    emit messageChanged();
}

} // namespace lumivale
