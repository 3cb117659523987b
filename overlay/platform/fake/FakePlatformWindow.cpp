/*
 * Plays a window on a desk held in plain fields: queries are computed from the display list, the
 * position and the size, and successful operations change or record that state. While
 * `operationError` is set, each operation fails before changing anything, so the records hold only
 * what succeeded.
 */
#include "overlay/platform/fake/FakePlatformWindow.h"

#include <QRect>

namespace lumivale {

namespace {

QRect rectOf(const DisplayInfo &display)
{
    return QRect(display.x, display.y, static_cast<int>(display.width), static_cast<int>(display.height));
}

} // namespace

Result<QList<DisplayInfo>> FakePlatformWindow::displays() const
{
    if (displaysError)
        return Result<QList<DisplayInfo>>::failure(*displaysError);
    return displayList;
}

Result<std::optional<DisplayInfo>> FakePlatformWindow::currentDisplay() const
{
    if (currentDisplayError)
        return Result<std::optional<DisplayInfo>>::failure(*currentDisplayError);
    // An unknown size is taken as 440x600. At (1900, 0) that puts the centre at (2119, 299), so a
    // display starting at x = 1920 is chosen although the window begins left of it.
    const QPoint centre = QRect(position, size.value_or(QSize(440, 600))).center();
    for (const DisplayInfo &display : displayList) {
        if (rectOf(display).contains(centre))
            return std::optional<DisplayInfo>(display);
    }
    return std::optional<DisplayInfo>();
}

Status FakePlatformWindow::setOuterPosition(QPoint newPosition)
{
    if (operationError)
        return Status::failure(*operationError);
    position = newPosition;
    moves.append(newPosition);
    return {};
}

Status FakePlatformWindow::setSize(QSizeF newSize)
{
    if (operationError)
        return Status::failure(*operationError);
    // The window takes the rounded size, while `resizes` keeps the exact numbers asked for.
    size = newSize.toSize();
    resizes.append(newSize);
    return {};
}

Status FakePlatformWindow::setIgnoreMouseEvents(bool ignore)
{
    if (operationError)
        return Status::failure(*operationError);
    ignoreRequests.append(ignore);
    return {};
}

// Shared by the operations that are merely counted; the counter is the caller's field, passed by
// reference.
Status FakePlatformWindow::record(int &counter)
{
    if (operationError)
        return Status::failure(*operationError);
    ++counter;
    return {};
}

Status FakePlatformWindow::startDrag()
{
    return record(drags);
}

Status FakePlatformWindow::minimize()
{
    return record(minimizes);
}

Status FakePlatformWindow::close()
{
    return record(closes);
}

std::optional<QRectF> FakePlatformWindow::frame() const
{
    return QRectF(QRect(position, size.value_or(QSize(440, 600))));
}

QList<QRectF> FakePlatformWindow::screenFrames() const
{
    QList<QRectF> frames;
    for (const DisplayInfo &display : displayList)
        frames.append(QRectF(rectOf(display)));
    return frames;
}

} // namespace lumivale
