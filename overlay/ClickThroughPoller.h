#pragma once

#include "overlay/ClickThroughManager.h"
#include "overlay/PlatformWindow.h"

#include <QObject>
#include <QTimer>

#include <chrono>

namespace lumivale {

// Lets clicks through the HUD except over the reported rectangles, by
// switching the whole window's mouse handling as the pointer crosses them,
// or, where the window can take clicks over some areas only (and the
// pointer cannot be watched everywhere), by telling it those areas.
// The window is told only when the decision changes. Runs while the
// manager's polling flag is set and stops at the first tick that finds it
// cleared, after one last request to take clicks again.
class ClickThroughPoller : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds period { 25 };

    ClickThroughPoller(PlatformWindow &window, ClickThroughManager &manager);

    // Begins polling with a first tick at once, assuming the window takes
    // clicks. A poller that has not yet noticed a stop is reused, never doubled.
    void start();
    void tick();
    // The manager's rectangles changed while click-through is on.
    void areasChanged();

private:
    bool isPointerOverRects(const QList<ClickableRect> &rects) const;

    PlatformWindow &m_window;
    ClickThroughManager &m_manager;
    QTimer m_timer;
    bool m_ignoring = false;
    // The window itself lets clicks through outside the rectangles: no polling.
    bool m_byWindowShape = false;
};

} // namespace lumivale
