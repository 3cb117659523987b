/*
 * Answers window commands by name: call() checks the name against the permitted set, finds a
 * handler in a fixed table and runs it on the QWindow. The handlers are plain functions without
 * access to the facility, so set_drawn_area, which needs the WindowShape, is routed to a method
 * before the table is searched. Keyboard requests and the two watches are direct C++ methods that
 * do not pass the permission check. The facility's only changing state is m_keyboardTaken, which
 * pairs each giving back of the keyboard with an earlier request for it.
 */
#include "shell/WindowFacility.h"

#include "overlay/KeyboardFocus.h"
#include "overlay/QtPlatformWindow.h"
#include "overlay/WindowShape.h"
#include "shell/ArgumentReader.h"

#include <QEvent>
#include <QHash>
#include <QJsonValue>
#include <QScreen>
#include <QSet>
#include <QWindow>

#include <cmath>

namespace lumivale {

namespace {

// Everything the permission list grants on the window, served or not.
const QSet<QString> &permittedCommands()
{
    // A name listed here without a handler below, such as "theme", is answered as not supported on
    // this platform; taking it off this list would change that answer to not allowed.
    static const QSet<QString> permitted {
        // bringing the window forward when a deep link arrives
        QStringLiteral("show"),
        QStringLiteral("unminimize"),
        QStringLiteral("set_focus"),
        // queries
        QStringLiteral("get_all_windows"),
        QStringLiteral("title"),
        QStringLiteral("theme"),
        QStringLiteral("scale_factor"),
        QStringLiteral("inner_position"),
        QStringLiteral("outer_position"),
        QStringLiteral("inner_size"),
        QStringLiteral("outer_size"),
        QStringLiteral("is_fullscreen"),
        QStringLiteral("is_minimized"),
        QStringLiteral("is_maximized"),
        QStringLiteral("is_focused"),
        QStringLiteral("is_decorated"),
        QStringLiteral("is_resizable"),
        QStringLiteral("is_maximizable"),
        QStringLiteral("is_minimizable"),
        QStringLiteral("is_closable"),
        QStringLiteral("is_visible"),
        QStringLiteral("is_enabled"),
        QStringLiteral("is_always_on_top"),
        QStringLiteral("current_monitor"),
        QStringLiteral("primary_monitor"),
        QStringLiteral("monitor_from_point"),
        QStringLiteral("available_monitors"),
        QStringLiteral("cursor_position"),
        QStringLiteral("activity_name"),
        QStringLiteral("scene_identifier"),
        // changes
        QStringLiteral("set_position"),
        QStringLiteral("set_size"),
        QStringLiteral("start_dragging"),
        QStringLiteral("center"),
        QStringLiteral("internal_toggle_maximize"),
        QStringLiteral("set_drawn_area"),
    };
    return permitted;
}

// Qt measures in logical points: a width of 800 at a scale_factor of 2 covers 1600 device pixels.
QJsonObject sizeJson(const QSize &size)
{
    return { { QStringLiteral("width"), size.width() }, { QStringLiteral("height"), size.height() } };
}

QJsonObject pointJson(const QPoint &point)
{
    return { { QStringLiteral("x"), point.x() }, { QStringLiteral("y"), point.y() } };
}

CommandReply flag(bool value)
{
    return QJsonValue(value);
}

// Success with nothing to tell: the value is JSON null, which is not a failure.
CommandReply done()
{
    return QJsonValue();
}

// Two numbers of the arguments, as given.
Result<QPointF> numberPair(
    const QString &command, const QJsonObject &args, const QString &firstKey, const QString &secondKey)
{
    // A missing key reads as undefined and fails isDouble(), as does a number sent as a string.
    // With {"width": 800} alone, the first key passes and the error names 'height'.
    for (const QString &key : { firstKey, secondKey }) {
        if (!args.value(key).isDouble())
            return Result<QPointF>::failure(
                QStringLiteral("window.%1: invalid or missing number '%2'").arg(command, key));
    }
    return QPointF(args.value(firstKey).toDouble(), args.value(secondKey).toDouble());
}

CommandReply setSize(QWindow *w, const QJsonObject &args)
{
    const QString command = QStringLiteral("set_size");
    const Result<QPointF> given
        = numberPair(command, args, QStringLiteral("width"), QStringLiteral("height"));
    if (!given)
        return CommandReply::failure(given.error());
    // There is no range check here, unlike in setPosition(): what resizeQtWindow() refuses comes
    // back with the command's name in front.
    const Status resized = resizeQtWindow(*w, QSizeF(given->x(), given->y()));
    if (!resized)
        return CommandReply::failure(QStringLiteral("window.%1: %2").arg(command, resized.error()));
    return done();
}

CommandReply setPosition(QWindow *w, const QJsonObject &args)
{
    const QString command = QStringLiteral("set_position");
    const Result<QPointF> position = numberPair(command, args, QStringLiteral("x"), QStringLiteral("y"));
    if (!position)
        return CommandReply::failure(position.error());
    // Rounding a value past the int range would be undefined.
    const auto onDesk = [](double coordinate) { return std::abs(coordinate) <= largestWindowExtent; };
    // Both limits are themselves allowed, and a NaN would be refused too, because its comparison
    // is false.
    if (!onDesk(position->x()) || !onDesk(position->y()))
        return CommandReply::failure(
            QStringLiteral("window.%1: the position must lie within %2 points of the origin")
                .arg(command)
                .arg(largestWindowExtent));
    // toPoint() rounds to the nearest whole point, so 10.6 becomes 11. The position is that of the
    // content without its frame, the one inner_position reports.
    w->setPosition(position->toPoint());
    return done();
}

CommandReply center(QWindow *w, const QJsonObject &)
{
    const QScreen *screen = w->screen();
    if (!screen)
        return CommandReply::failure(QStringLiteral("window.center: the window is on no display"));
    // The available area leaves out panels and docks where the desktop reports them. For an area
    // of 1920 by 1040 at the origin, the centre is (959, 519), and a frame of 400 by 300 gets its
    // top left corner at (760, 370).
    QRect frame = w->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    // The rectangle includes the frame, so it must be set as a frame position; setPosition() would
    // push a decorated window down by its title bar.
    w->setFramePosition(frame.topLeft());
    return done();
}

CommandReply startDragging(QWindow *w, const QJsonObject &)
{
    const Status dragging = startQtWindowDrag(*w);
    if (!dragging)
        return CommandReply::failure(QStringLiteral("window.start_dragging: %1").arg(dragging.error()));
    return done();
}

using Handler = CommandReply (*)(QWindow *, const QJsonObject &);

// The permitted commands this platform serves.
const QHash<QString, Handler> &servedCommands()
{
    // Built once, on first use. The lambdas capture nothing, which lets them convert to the plain
    // function pointer of Handler. A new command needs an entry in permittedCommands() as well, or
    // call() refuses it before this table is consulted.
    static const QHash<QString, Handler> served {
        { QStringLiteral("title"),
            [](QWindow *w, const QJsonObject &) { return CommandReply(QJsonValue(w->title())); } },
        { QStringLiteral("scale_factor"),
            [](QWindow *w, const QJsonObject &) { return CommandReply(QJsonValue(w->devicePixelRatio())); } },
        { QStringLiteral("inner_size"),
            [](QWindow *w, const QJsonObject &) { return CommandReply(sizeJson(w->size())); } },
        { QStringLiteral("outer_size"),
            [](QWindow *w, const QJsonObject &) {
                return CommandReply(sizeJson(w->frameGeometry().size()));
            } },
        { QStringLiteral("inner_position"),
            [](QWindow *w, const QJsonObject &) { return CommandReply(pointJson(w->position())); } },
        { QStringLiteral("outer_position"),
            [](QWindow *w, const QJsonObject &) { return CommandReply(pointJson(w->framePosition())); } },
        { QStringLiteral("is_visible"),
            [](QWindow *w, const QJsonObject &) { return flag(w->isVisible()); } },
        { QStringLiteral("is_minimized"),
            [](QWindow *w, const QJsonObject &) { return flag(w->windowStates() & Qt::WindowMinimized); } },
        { QStringLiteral("is_maximized"),
            [](QWindow *w, const QJsonObject &) { return flag(w->windowStates() & Qt::WindowMaximized); } },
        { QStringLiteral("is_fullscreen"),
            [](QWindow *w, const QJsonObject &) { return flag(w->windowStates() & Qt::WindowFullScreen); } },
        { QStringLiteral("is_focused"), [](QWindow *w, const QJsonObject &) { return flag(w->isActive()); } },
        { QStringLiteral("is_decorated"),
            [](QWindow *w, const QJsonObject &) { return flag(!(w->flags() & Qt::FramelessWindowHint)); } },
        { QStringLiteral("is_always_on_top"),
            [](QWindow *w, const QJsonObject &) { return flag(w->flags() & Qt::WindowStaysOnTopHint); } },
        { QStringLiteral("set_size"), setSize },
        { QStringLiteral("set_position"), setPosition },
        { QStringLiteral("center"), center },
        { QStringLiteral("start_dragging"), startDragging },
        { QStringLiteral("show"),
            [](QWindow *w, const QJsonObject &) {
                w->show();
                return CommandReply(QJsonValue());
            } },
        { QStringLiteral("unminimize"),
            [](QWindow *w, const QJsonObject &) {
                // Clears just the minimised bit, so a window that was maximised before keeps that
                // state when it returns.
                w->setWindowStates(w->windowStates() & ~Qt::WindowMinimized);
                return CommandReply(QJsonValue());
            } },
        { QStringLiteral("set_focus"),
            [](QWindow *w, const QJsonObject &) {
                // This is a request that the window manager may decline, so the reply does not
                // prove that the window has the focus; is_focused tells.
                w->requestActivate();
                return CommandReply(QJsonValue());
            } },
    };
    return served;
}

// Hears the window's expose events: the X server sends one when the window
// is mapped (shown, un-minimised, its desktop switched to) and, without a
// compositor, when a window over it moves away.
class ExposureWatch : public QObject {
public:
    ExposureWatch(QWindow *window, QObject *receiver, std::function<void()> cameForward)
        : QObject(receiver)
        , m_cameForward(std::move(cameForward))
    {
        // Qt requires a filter to live in the same thread as the object it watches, so the
        // receiver, as parent of this object, must belong to the window's thread.
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // An expose event also arrives when the window stops being exposed; isExposed() is already
        // updated by then and keeps those out.
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed())
            m_cameForward();
        // The event must go on to the window, which needs it to repaint; returning true would
        // swallow it.
        return false;
    }

private:
    std::function<void()> m_cameForward;
};

} // namespace

// Nothing is owned here: the window, which must not be null, and the keyboard have to outlive the
// facility. The shape may be null, and set_drawn_area is then answered as unsupported.
WindowFacility::WindowFacility(QWindow *window, KeyboardFocus &keyboard, WindowShape *shape)
    : m_window(window)
    , m_keyboard(keyboard)
    , m_shape(shape)
{
}

// Uses m_shape without a check, so it may be called only where the shape is known to exist, as
// call() does.
CommandReply WindowFacility::setDrawnArea(const QJsonObject &args)
{
    const ArgumentObject arguments { args, {} };
    const Result<QList<ClickableRect>> given
        = ArgumentReader(QStringLiteral("window.set_drawn_area"), arguments)
              .rectList(QStringLiteral("rects"));
    if (!given)
        return CommandReply::failure(given.error());
    QList<QRectF> rects;
    for (const ClickableRect &rect : *given)
        rects.append(QRectF(rect.x, rect.y, rect.width, rect.height));
    const Status shaped = m_shape->setDrawnArea(rects);
    if (!shaped)
        return CommandReply::failure(QStringLiteral("window.set_drawn_area: %1").arg(shaped.error()));
    return done();
}

// The order of the checks decides the answer: "set_always_on_top" stops at the permission check,
// "theme" passes it but finds no handler, and "title" reaches its handler.
CommandReply WindowFacility::call(const QString &command, const QJsonObject &args)
{
    if (!permittedCommands().contains(command))
        return CommandReply::failure(
            QStringLiteral("window.%1 not allowed by the permission list").arg(command));
    // Without a shape the command falls through to the table, which has no entry for it, and ends
    // in the unsupported error.
    if (command == QLatin1String("set_drawn_area") && m_shape)
        return setDrawnArea(args);
    const auto handler = servedCommands().constFind(command);
    if (handler == servedCommands().constEnd())
        return CommandReply::failure(
            QStringLiteral("window.%1 is not supported on this platform").arg(command));
    // Arguments are passed on unchecked; each handler that reads them validates them itself.
    return (*handler)(m_window, args);
}

Status WindowFacility::setKeyboardWanted(bool wanted)
{
    if (wanted) {
        // Set before the attempt, so even a take() that fails is followed by a giveBack() on the
        // next false.
        m_keyboardTaken = true;
        return m_keyboard.take();
    }
    if (!m_keyboardTaken)
        return {};
    // Cleared first, so a giveBack() that fails is not tried again by a second false.
    m_keyboardTaken = false;
    return m_keyboard.giveBack();
}

void WindowFacility::watchFocus(QObject *receiver, std::function<void(bool focused)> changed)
{
    // The lambda holds the window pointer instead of this, so the connection does not depend on
    // the facility's lifetime. It ends when the receiver or the window is destroyed.
    QObject::connect(m_window, &QWindow::activeChanged, receiver,
        [window = m_window, changed = std::move(changed)] { changed(window->isActive()); });
}

void WindowFacility::watchBroughtForward(QObject *receiver, std::function<void()> cameForward)
{
    // The receiver becomes the parent and deletes the watch, which also removes the filter. Each
    // call adds another watch, so calling twice for one receiver reports every exposure twice.
    new ExposureWatch(m_window, receiver, std::move(cameForward));
}

} // namespace lumivale
