#include "overlay/AutoFollower.h"

namespace lumivale {

AutoFollower::AutoFollower(PlatformWindow &window, WindowPlacer &placer, ScreenStateManager &state)
    : m_window(window)
    , m_placer(placer)
    , m_state(state)
{
    // Re-armed after each poll rather than repeating: a repeating timer keeps
    // its schedule after a late tick and then fires twice in quick succession,
    // which would make a brief pass over another display look like a rest.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer); // a coarse timer may fire 5 % early
    m_timer.setInterval(period);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        poll();
        m_timer.start();
    });
}

void AutoFollower::start()
{
    m_timer.start();
}

void AutoFollower::poll()
{
    if (!m_state.autoFollow)
        return;
    const auto displays = m_window.displays();
    if (!displays || displays->size() < 2)
        return;
    // One reading of the pointer serves the whole poll: on X11 each one is a
    // round trip to the display server, and both questions must see the same place.
    const auto cursor = m_window.cursorPosition();
    if (!cursor || (m_window.pointerMayBeStale() && predatesLastMove(*cursor)))
        return;
    if (m_placer.isInsideWindow(*cursor))
        return;
    const auto cursorIndex = m_placer.monitorIndexAt(*cursor);
    if (!cursorIndex)
        return;
    const auto windowIndex = m_placer.currentMonitorIndex();
    if (!windowIndex)
        return;

    if (*cursorIndex == *windowIndex) {
        m_pendingIndex.reset();
        return;
    }
    if (m_pendingIndex != cursorIndex) {
        m_pendingIndex = cursorIndex;
        return;
    }
    // Following is best effort: a failed move is tried again by later polls.
    (void)m_placer.moveToMonitor(*cursorIndex, m_state.position);
    m_pendingIndex.reset();
    // Our own move: the next poll compares with where it put the HUD.
    m_lastWindowIndex = m_placer.currentMonitorIndex();
}

bool AutoFollower::predatesLastMove(QPointF cursor)
{
    const auto windowIndex = m_placer.currentMonitorIndex();
    const bool windowMoved = m_lastWindowIndex && windowIndex != m_lastWindowIndex;
    if (windowMoved && m_lastCursor == cursor)
        m_heldCursor = cursor;
    else if (m_heldCursor != cursor)
        m_heldCursor.reset();
    m_lastCursor = cursor;
    m_lastWindowIndex = windowIndex;
    return m_heldCursor.has_value();
}

} // namespace lumivale
