/*
 * Works out where an anchored window belongs on a display, moves it there, and finds which display
 * holds the window or the pointer. A move reads the display list and the outer size, computes the
 * corner, sets the position and only then restores the panel's level and order. Queries about the
 * pointer compare it with the screen frames, not with the display list, because those share the
 * cursor's coordinates.
 */
#include "overlay/WindowPlacer.h"

#include "overlay/HitTest.h"

#include <cstdint>

namespace lumivale {

namespace {

// Stands in when the platform cannot tell the window's outer size.
constexpr QSize fallbackWindowSize { 440, 600 };

// Half of the signed 32-bit difference, truncated toward zero: a window wider
// than its display hangs over both edges equally.
std::int32_t halfDifference(std::uint32_t outer, std::uint32_t inner)
{
    // The unsigned subtraction wraps and the cast restores the sign: 1920 and 440 give 740, while
    // 400 and 440 give -40 and so -20.
    return static_cast<std::int32_t>(outer - inner) / 2;
}

// Adds as unsigned so that an overflow wraps instead of being undefined; -1920 and 740 give -1180.
std::int32_t offsetBy(std::int32_t origin, std::int32_t offset)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(origin) + static_cast<std::uint32_t>(offset));
}

} // namespace

// For a 440x600 window on a 1920x1080 display at (1920, 0), the centre is (1920 + 740, 0 + 240) =
// (2660, 240) and the bottom right anchor is (1920 + 1480, 480) = (3400, 480).
QPoint anchoredPosition(const DisplayInfo &display, QSize windowSize, const QString &anchor)
{
    const auto ww = static_cast<std::uint32_t>(windowSize.width());
    const auto wh = static_cast<std::uint32_t>(windowSize.height());
    const std::int32_t left = display.x;
    const std::int32_t top = display.y;
    const std::int32_t centerX = offsetBy(left, halfDifference(display.width, ww));
    const std::int32_t centerY = offsetBy(top, halfDifference(display.height, wh));
    const std::int32_t right = offsetBy(left, static_cast<std::int32_t>(display.width - ww));
    const std::int32_t bottom = offsetBy(top, static_cast<std::int32_t>(display.height - wh));

    if (anchor == u"top-left")
        return { left, top };
    if (anchor == u"top-center")
        return { centerX, top };
    if (anchor == u"top-right")
        return { right, top };
    if (anchor == u"bottom-left")
        return { left, bottom };
    if (anchor == u"bottom-right")
        return { right, bottom };
    return { centerX, centerY };
}

WindowPlacer::WindowPlacer(PlatformWindow &window, PanelBackend &panel)
    : m_window(window)
    , m_panel(panel)
{
}

Status WindowPlacer::moveToMonitor(std::size_t index, const QString &anchor)
{
    const auto displays = m_window.displays();
    if (!displays)
        return Status::failure(displays.error());
    if (index >= static_cast<std::size_t>(displays->size()))
        return {};

    const QSize windowSize = m_window.outerSize().value_or(fallbackWindowSize);
    const QPoint target = anchoredPosition(displays->at(static_cast<qsizetype>(index)), windowSize, anchor);
    // A failed move returns here, before the panel's level or order is touched.
    if (Status moved = m_window.setOuterPosition(target); !moved)
        return moved;

    // A move can drop the window behind others on some desktops; put it back
    // at the panel's level and in front.
    if (m_panel.hasNativeWindow()) {
        m_panel.setLevel(panelWindowLevel);
        m_panel.orderFrontRegardless();
    }
    return {};
}

std::optional<std::size_t> WindowPlacer::currentMonitorIndex() const
{
    const auto displays = m_window.displays();
    if (!displays)
        return std::nullopt;
    const auto current = m_window.currentDisplay();
    if (!current || !current->has_value())
        return std::nullopt;
    // The first star opens the Result, the second the optional; both were checked above.
    const DisplayInfo &here = **current;
    for (qsizetype i = 0; i < displays->size(); ++i) {
        // Displays are matched by their corner alone, so of two that share one, as mirrored
        // screens do, the first is reported.
        if (displays->at(i).x == here.x && displays->at(i).y == here.y)
            return static_cast<std::size_t>(i);
    }
    return std::nullopt;
}

std::optional<std::size_t> WindowPlacer::cursorMonitorIndex() const
{
    const auto cursor = m_window.cursorPosition();
    if (!cursor)
        return std::nullopt;
    return monitorIndexAt(*cursor);
}

// The point must be in the coordinates of screenFrames(), as cursorPosition() is. The first frame
// that holds it wins, and a point outside them all gives no index.
std::optional<std::size_t> WindowPlacer::monitorIndexAt(QPointF point) const
{
    const QList<QRectF> screens = m_window.screenFrames();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        if (isPointInside(screens.at(i), point))
            return static_cast<std::size_t>(i);
    }
    return std::nullopt;
}

bool WindowPlacer::isInsideWindow(QPointF point) const
{
    const auto frame = m_window.frame();
    // An unknown frame counts as the pointer being outside.
    return frame && isPointInside(*frame, point);
}

} // namespace lumivale
