#pragma once

#include "overlay/ClickThroughManager.h"
#include "overlay/PlatformWindow.h"

#include <QObject>
#include <QTimer>

#include <chrono>

namespace lumivale {

// Lets clicks through the HUD except over the reported rectangles, by
// switching the whole window's mouse handling as the pointer crosses them.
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

private:
    bool isPointerOverRects(const QList<ClickableRect> &rects) const;

    PlatformWindow &m_window;
    ClickThroughManager &m_manager;
    QTimer m_timer;
    bool m_ignoring = false;
};

} // namespace lumivale
