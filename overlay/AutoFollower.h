#pragma once

#include "overlay/PlatformWindow.h"
#include "overlay/ScreenStateManager.h"
#include "overlay/WindowPlacer.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <optional>

namespace lumivale {

// Moves the HUD to the display the pointer is on. The pointer must be seen on
// the same other display by two polls in a row, so passing over a display on
// the way elsewhere moves nothing; while it rests on the HUD nothing moves.
// Where a reading may be an old one, a reading that has not changed since
// the HUD was moved (by anything) is not followed: the pointer may have
// left for where the desktop no longer reports it.
class AutoFollower : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds period { 250 };

    AutoFollower(PlatformWindow &window, WindowPlacer &placer, ScreenStateManager &state);

    // Polls from now on, for the life of this object, each poll at least
    // `period` after the end of the one before.
    void start();
    // One poll; the timer calls it, tests drive it directly.
    void poll();

private:
    PlatformWindow &m_window;
    WindowPlacer &m_placer;
    ScreenStateManager &m_state;
    QTimer m_timer;
    // Whether this reading was taken before the HUD's last move.
    bool predatesLastMove(QPointF cursor);

    std::optional<std::size_t> m_pendingIndex;
    std::optional<QPointF> m_lastCursor;
    std::optional<std::size_t> m_lastWindowIndex;
    std::optional<QPointF> m_heldCursor;
};

} // namespace lumivale
