#include "overlay/ClickThroughPoller.h"

#include "overlay/HitTest.h"

namespace lumivale {

ClickThroughPoller::ClickThroughPoller(PlatformWindow &window, ClickThroughManager &manager)
    : m_window(window)
    , m_manager(manager)
{
    m_timer.setInterval(period);
    connect(&m_timer, &QTimer::timeout, this, &ClickThroughPoller::tick);
}

void ClickThroughPoller::start()
{
    // Whoever turned polling on last made the window take clicks again, or it
    // never stopped taking them.
    m_ignoring = false;
    m_byWindowShape = static_cast<bool>(m_window.setClickableAreas(m_manager.rects));
    if (m_byWindowShape)
        return;
    m_timer.start();
    tick();
}

void ClickThroughPoller::areasChanged()
{
    if (m_byWindowShape && m_manager.pollingActive)
        (void)m_window.setClickableAreas(m_manager.rects);
}

void ClickThroughPoller::tick()
{
    if (!m_manager.pollingActive) {
        m_timer.stop();
        (void)m_window.setIgnoreMouseEvents(false);
        return;
    }
    const bool over = isPointerOverRects(m_manager.rects);
    // A refused request is not retried: the next change of decision sends
    // the next one.
    if (over == m_ignoring)
        (void)m_window.setIgnoreMouseEvents(!over);
    m_ignoring = !over;
}

bool ClickThroughPoller::isPointerOverRects(const QList<ClickableRect> &rects) const
{
    if (rects.isEmpty())
        return false;
    const auto frame = m_window.frame();
    const auto cursor = m_window.cursorPosition();
    return frame && cursor && isPointOverRects(*frame, rects, *cursor);
}

} // namespace lumivale
