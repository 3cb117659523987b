/*
 * Carries out the HUD's window commands by passing them to the platform window and the placer, and
 * turns each outcome into a JSON reply or a failure text. The screen state record links separate
 * commands: the anchor stored by one is reused by later moves and resizes, and by the follower's
 * poll. The click-through record is likewise written here and read by the poller. Both pollers run
 * on timers, so a changed flag takes effect at their next tick.
 */
#include "overlay/OverlayController.h"

#include "overlay/MonitorList.h"
#include "overlay/PanelConverter.h"

#include <QJsonValue>

#include <cstdio>

#include <utility>

namespace lumivale {

namespace {

const QString customPosition = QStringLiteral("custom");
const QString centerPosition = QStringLiteral("center");

void printLine(std::FILE *stream, const QString &line)
{
    // The converted bytes live until the end of this statement, long enough for fputs. The flush
    // makes the line appear at once even when the stream is buffered.
    std::fputs(qPrintable(line + u'\n'), stream);
    std::fflush(stream);
}

// Success becomes JSON null, the reply of commands that have nothing to return.
CommandReply replyOf(const Status &status)
{
    if (!status)
        return CommandReply::failure(status.error());
    return QJsonValue(QJsonValue::Null);
}

QString movedTo(const QString &name)
{
    return QStringLiteral("Moved to ") + name;
}

} // namespace

// The follower keeps a reference to m_placer, so the placer is declared before it and destroyed
// after it.
OverlayController::OverlayController(PlatformWindow &window, PanelBackend &panel,
    ScreenStateManager &screenState, ClickThroughManager &clickThrough)
    : m_window(window)
    , m_panel(panel)
    , m_screenState(screenState)
    , m_clickThrough(clickThrough)
    , m_placer(window, panel)
    , m_autoFollower(window, m_placer, screenState)
    , m_clickThroughPoller(window, clickThrough)
{
}

void OverlayController::runSetupHook()
{
    if (Status converted = applyScreenShareInvisibility(); !converted)
        printLine(stderr,
            QStringLiteral("[Lumivale] Error applying screen-share invisibility: ") + converted.error());
    placeAtCenterOfCurrentDisplay();
    m_autoFollower.start();
}

Status OverlayController::applyScreenShareInvisibility()
{
    return convertToFloatingPanel(m_panel);
}

// When the window's display is unknown, the first one (index 0) is used.
void OverlayController::placeAtCenterOfCurrentDisplay()
{
    // Start-up goes on wherever the window ends up.
    (void)m_placer.moveToMonitor(m_placer.currentMonitorIndex().value_or(0), centerPosition);
}

Status OverlayController::placeOnCurrentDisplay(const QString &anchor)
{
    const auto current = m_window.currentDisplay();
    // The outer check catches a failed query, the inner one a platform that knows no current
    // display. Both count as success with nothing moved.
    if (!current || !current->has_value())
        return {};
    return m_placer.moveToMonitor(m_placer.currentMonitorIndex().value_or(0), anchor);
}

CommandReply OverlayController::enforceScreenshareInvisibility()
{
    if (Status converted = applyScreenShareInvisibility(); !converted)
        return CommandReply::failure(converted.error());
    return QJsonValue(QStringLiteral("Screen-share invisibility enforced successfully"));
}

CommandReply OverlayController::setSelectiveClickThrough(bool enabled, const QList<ClickableRect> &rects)
{
    if (enabled) {
        // The rectangles are stored first because start() and areasChanged() read them from the
        // record.
        m_clickThrough.rects = rects;
        // exchange() sets the flag and yields its old value, so only the change from off to on
        // starts the poller. Enabling twice in a row calls start() and then areasChanged().
        if (!std::exchange(m_clickThrough.pollingActive, true))
            m_clickThroughPoller.start();
        else
            m_clickThroughPoller.areasChanged();
        return QJsonValue(QJsonValue::Null);
    }
    // The poller's timer is not stopped here; it stops itself at the next tick that finds the flag
    // cleared. When the window's own shape does the work no timer runs, so the request below is
    // what makes the whole window take clicks again.
    m_clickThrough.pollingActive = false;
    m_clickThrough.rects = {};
    return replyOf(m_window.setIgnoreMouseEvents(false));
}

CommandReply OverlayController::setClickThrough(bool ignore)
{
    return replyOf(m_window.setIgnoreMouseEvents(ignore));
}

CommandReply OverlayController::getAvailableMonitors()
{
    const auto displays = m_window.displays();
    if (!displays)
        return CommandReply::failure(displays.error());
    // Only a failed query ends the command. An empty current display still gives the list, with no
    // entry marked current.
    const auto current = m_window.currentDisplay();
    if (!current)
        return CommandReply::failure(current.error());
    return QJsonValue(monitorInfoList(*displays, *current));
}

CommandReply OverlayController::setScreenPosition(const QString &position)
{
    // Stored before the move, so the anchor is remembered even when the placement fails or there
    // is no current display.
    m_screenState.position = position;
    return replyOf(placeOnCurrentDisplay(position));
}

CommandReply OverlayController::cycleScreen()
{
    const auto displays = m_window.displays();
    if (!displays)
        return CommandReply::failure(displays.error());
    const auto count = static_cast<std::size_t>(displays->size());
    if (count == 0)
        return QJsonValue(QStringLiteral("No monitors detected"));
    if (count == 1)
        return QJsonValue(QStringLiteral("Single monitor detected"));

    const auto current = m_placer.currentMonitorIndex();
    // Wraps after the last display: with three, index 2 leads to (2 + 1) % 3 = 0. An unknown
    // current display leads to index 1. The early returns above guarantee a count of at least 2.
    const std::size_t next = current ? (*current + 1) % count : 1 % count;
    if (Status moved = m_placer.moveToMonitor(next, m_screenState.position); !moved)
        return CommandReply::failure(moved.error());
    return QJsonValue(movedTo(displayName(*displays, next)));
}

CommandReply OverlayController::moveToMonitor(
    std::size_t monitorIndex, const std::optional<QString> &position)
{
    // A given anchor replaces the remembered one whether or not the move succeeds; without one,
    // the remembered anchor is used and kept.
    if (position)
        m_screenState.position = *position;
    const QString anchor = position.value_or(m_screenState.position);
    return replyOf(m_placer.moveToMonitor(monitorIndex, anchor));
}

CommandReply OverlayController::moveToCursorScreen()
{
    const auto index = m_placer.cursorMonitorIndex();
    if (!index)
        return CommandReply::failure(QStringLiteral("Could not detect cursor monitor"));
    if (Status moved = m_placer.moveToMonitor(*index, m_screenState.position); !moved)
        return CommandReply::failure(moved.error());
    // Read only to name the target. If the list has shrunk since the move, displayName() falls
    // back to the number.
    const auto displays = m_window.displays();
    if (!displays)
        return CommandReply::failure(displays.error());
    return QJsonValue(movedTo(displayName(*displays, *index)));
}

CommandReply OverlayController::setAutoFollowScreen(bool enabled)
{
    // The follower's timer keeps running either way; each poll checks this flag first.
    m_screenState.autoFollow = enabled;
    printLine(stdout,
        QStringLiteral("[Lumivale] Auto-follow screen set to: %1")
            .arg(enabled ? QStringLiteral("true") : QStringLiteral("false")));
    return QJsonValue(QJsonValue::Null);
}

CommandReply OverlayController::getAutoFollowScreen()
{
    return QJsonValue(m_screenState.autoFollow);
}

CommandReply OverlayController::minimizeAppWindow()
{
    return replyOf(m_window.minimize());
}

CommandReply OverlayController::resizeAppWindow(double width, double height)
{
    if (Status resized = m_window.setSize(QSizeF(width, height)); !resized)
        return CommandReply::failure(resized.error());
    const QString anchor = m_screenState.position;
    // A window the user dragged stays where it was dropped; otherwise it keeps
    // its anchor at the new size. Only the resize itself can fail the command.
    if (anchor != customPosition)
        (void)placeOnCurrentDisplay(anchor);
    return QJsonValue(QJsonValue::Null);
}

CommandReply OverlayController::startDraggingWindow()
{
    // Set before the drag begins, and kept even if the drag is refused. From then on resizing
    // leaves the window where it is, until setScreenPosition() or moveToMonitor() stores another
    // anchor.
    m_screenState.position = customPosition;
    return replyOf(m_window.startDrag());
}

CommandReply OverlayController::closeAppWindow()
{
    return replyOf(m_window.close());
}

} // namespace lumivale
