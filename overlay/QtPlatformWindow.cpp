/*
 * Answers where the window, the screens and the pointer are through Qt, and passes moves, resizes
 * and other requests on to the QWindow. Two coordinate systems meet here: display descriptions,
 * the outer size and the position to set are in the desktop's own pixels, while the frame, the
 * screen frames and the cursor stay in Qt's logical points. The window is held through a QPointer,
 * so it may be destroyed at any time; each method that uses it tests the pointer first and reports
 * an error or no value.
 */
#include "overlay/QtPlatformWindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace lumivale {

namespace {

// Qt keeps a screen's top-left corner in the desktop's own pixels and
// divides only its extent by the pixel ratio.
QRect nativeGeometryOf(const QScreen *screen)
{
    // A screen at (2560, 0) with a logical size of 1280x800 and a ratio of 2 becomes (2560, 0)
    // with 2560x1600 pixels.
    const QRect geometry = screen->geometry();
    return QRect(geometry.topLeft(), geometry.size() * screen->devicePixelRatio());
}

DisplayInfo displayInfoOf(const QScreen *screen)
{
    const QRect geometry = nativeGeometryOf(screen);
    DisplayInfo info;
    // An unnamed screen leaves the name as DisplayInfo initialises it.
    if (!screen->name().isEmpty())
        info.name = screen->name();
    info.x = geometry.x();
    info.y = geometry.y();
    info.width = static_cast<std::uint32_t>(geometry.width());
    info.height = static_cast<std::uint32_t>(geometry.height());
    info.scaleFactor = screen->devicePixelRatio();
    return info;
}

} // namespace

// Finds the screen whose pixel rectangle holds the point and scales only the distance from that
// screen's corner. With a ratio of 2 and a corner at (2560, 0), the pixel (3560, 400) becomes
// (2560 + 1000/2, 400/2) = (3060, 200).
QPointF logicalFromNative(QPoint native)
{
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect geometry = nativeGeometryOf(screen);
        if (geometry.contains(native))
            return QPointF(geometry.topLeft())
                + QPointF(native - geometry.topLeft()) / screen->devicePixelRatio();
    }
    // A point on no screen has no ratio to divide by and is returned unchanged.
    return QPointF(native);
}

QString windowGoneError()
{
    return QStringLiteral("The HUD window no longer exists");
}

Result<QSize> windowSizeInPoints(QSizeF size)
{
    // NaN fails both comparisons and so is refused along with sizes out of range. The test
    // precedes rounding: 0.9 is refused although it would round to 1.
    const auto acceptable = [](double extent) { return extent >= 1 && extent <= largestWindowExtent; };
    if (!acceptable(size.width()) || !acceptable(size.height()))
        return Result<QSize>::failure(
            QStringLiteral("The window size must be between 1 and %1 points").arg(largestWindowExtent));
    return size.toSize();
}

Status resizeQtWindow(QWindow &window, QSizeF size)
{
    const Result<QSize> points = windowSizeInPoints(size);
    if (!points)
        return Status::failure(points.error());
    window.resize(*points);
    return {};
}

Status startQtWindowDrag(QWindow &window)
{
    if (!window.startSystemMove())
        return Status::failure(QStringLiteral("The desktop cannot start moving the window"));
    return {};
}

QtPlatformWindow::QtPlatformWindow(QWindow *window)
    : m_window(window)
{
}

Result<QList<DisplayInfo>> QtPlatformWindow::displays() const
{
    QList<DisplayInfo> list;
    for (const QScreen *screen : QGuiApplication::screens())
        list.append(displayInfoOf(screen));
    return list;
}

Result<std::optional<DisplayInfo>> QtPlatformWindow::currentDisplay() const
{
    if (!m_window)
        return Result<std::optional<DisplayInfo>>::failure(windowGoneError());
    // The screen under the window's centre follows a move at once; the
    // window's own screen is updated only when the server confirms it.
    const QScreen *screen = QGuiApplication::screenAt(m_window->geometry().center());
    if (!screen)
        screen = m_window->screen();
    // With no screen at all the result is a success holding no value, which callers must tell
    // apart from the error above.
    if (!screen)
        return std::optional<DisplayInfo>();
    return std::optional<DisplayInfo>(displayInfoOf(screen));
}

std::optional<QSize> QtPlatformWindow::outerSize() const
{
    if (!m_window)
        return std::nullopt;
    // Includes the window frame and is scaled to pixels, the unit of DisplayInfo, so the two can
    // be subtracted when anchoring.
    return m_window->frameGeometry().size() * m_window->devicePixelRatio();
}

Status QtPlatformWindow::setOuterPosition(QPoint position)
{
    if (!m_window)
        return Status::failure(windowGoneError());
    // Success means only that the request was made; setFramePosition() reports nothing back.
    m_window->setFramePosition(logicalFromNative(position).toPoint());
    return {};
}

Status QtPlatformWindow::setSize(QSizeF size)
{
    if (!m_window)
        return Status::failure(windowGoneError());
    return resizeQtWindow(*m_window, size);
}

Status QtPlatformWindow::startDrag()
{
    if (!m_window)
        return Status::failure(windowGoneError());
    return startQtWindowDrag(*m_window);
}

Status QtPlatformWindow::minimize()
{
    if (!m_window)
        return Status::failure(windowGoneError());
    m_window->showMinimized();
    return {};
}

Status QtPlatformWindow::close()
{
    if (!m_window)
        return Status::failure(windowGoneError());
    // QWindow::close() returns false when the close event was not accepted.
    if (!m_window->close())
        return Status::failure(QStringLiteral("The window refused to close"));
    return {};
}

std::optional<QPointF> QtPlatformWindow::cursorPosition() const
{
    return QPointF(QCursor::pos());
}

std::optional<QRectF> QtPlatformWindow::frame() const
{
    if (!m_window)
        return std::nullopt;
    return QRectF(m_window->frameGeometry());
}

// Lists the screens in the same order as displays(), so an index found here also selects an entry
// there, though the rectangles are in logical points.
QList<QRectF> QtPlatformWindow::screenFrames() const
{
    QList<QRectF> frames;
    for (const QScreen *screen : QGuiApplication::screens())
        frames.append(QRectF(screen->geometry()));
    return frames;
}

} // namespace lumivale
