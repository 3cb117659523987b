#pragma once

#include "overlay/PanelBackend.h"
#include "overlay/PlatformWindow.h"

#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>

#include <cstddef>
#include <optional>

namespace lumivale {

// The window's top-left corner for an anchor on a display. Unknown anchors,
// "custom" included, centre the window. Signed 32-bit arithmetic, halves
// truncated toward zero, no margin.
QPoint anchoredPosition(const DisplayInfo &display, QSize windowSize, const QString &anchor);

// Puts the window on a display and answers where it and the pointer are.
class WindowPlacer {
public:
    WindowPlacer(PlatformWindow &window, PanelBackend &panel);

    // Moves the window to the display at `index` at `anchor`. An index past
    // the last display succeeds without moving anything.
    Status moveToMonitor(std::size_t index, const QString &anchor);

    // Index in the display list of the display the window is on.
    std::optional<std::size_t> currentMonitorIndex() const;
    // Index of the operating system's screen under the pointer.
    std::optional<std::size_t> cursorMonitorIndex() const;
    // The same for a pointer position already read, and whether it lies on the window.
    std::optional<std::size_t> monitorIndexAt(QPointF point) const;
    bool isInsideWindow(QPointF point) const;

private:
    PlatformWindow &m_window;
    PanelBackend &m_panel;
};

} // namespace lumivale
