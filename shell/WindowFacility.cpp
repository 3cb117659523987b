#include "WindowFacility.h"

#include <QJsonValue>
#include <QScreen>
#include <QSet>
#include <QWindow>

#include <functional>

namespace lumivale {

namespace {

// Everything the permission list grants on the window, served or not.
const QSet<QString> &permittedCommands()
{
    static const QSet<QString> permitted{
        // queries
        QStringLiteral("get_all_windows"), QStringLiteral("title"), QStringLiteral("theme"),
        QStringLiteral("scale_factor"), QStringLiteral("inner_position"), QStringLiteral("outer_position"),
        QStringLiteral("inner_size"), QStringLiteral("outer_size"), QStringLiteral("is_fullscreen"),
        QStringLiteral("is_minimized"), QStringLiteral("is_maximized"), QStringLiteral("is_focused"),
        QStringLiteral("is_decorated"), QStringLiteral("is_resizable"), QStringLiteral("is_maximizable"),
        QStringLiteral("is_minimizable"), QStringLiteral("is_closable"), QStringLiteral("is_visible"),
        QStringLiteral("is_enabled"), QStringLiteral("is_always_on_top"), QStringLiteral("current_monitor"),
        QStringLiteral("primary_monitor"), QStringLiteral("monitor_from_point"),
        QStringLiteral("available_monitors"), QStringLiteral("cursor_position"),
        QStringLiteral("activity_name"), QStringLiteral("scene_identifier"),
        // changes
        QStringLiteral("set_position"), QStringLiteral("set_size"), QStringLiteral("start_dragging"),
        QStringLiteral("center"), QStringLiteral("internal_toggle_maximize"),
    };
    return permitted;
}

QJsonObject sizeJson(const QSize &size)
{
    return {{QStringLiteral("width"), size.width()}, {QStringLiteral("height"), size.height()}};
}

QJsonObject pointJson(const QPoint &point)
{
    return {{QStringLiteral("x"), point.x()}, {QStringLiteral("y"), point.y()}};
}

Result<QPoint> pointArg(const QString &command, const QJsonObject &args, const QString &xKey,
                        const QString &yKey)
{
    const QJsonValue x = args.value(xKey);
    const QJsonValue y = args.value(yKey);
    if (!x.isDouble())
        return Result<QPoint>::failure(
            QStringLiteral("window.%1: invalid or missing number '%2'").arg(command, xKey));
    if (!y.isDouble())
        return Result<QPoint>::failure(
            QStringLiteral("window.%1: invalid or missing number '%2'").arg(command, yKey));
    return QPoint(qRound(x.toDouble()), qRound(y.toDouble()));
}

} // namespace

WindowFacility::WindowFacility(QWindow *window) : m_window(window) {}

CommandReply WindowFacility::call(const QString &command, const QJsonObject &args)
{
    if (!permittedCommands().contains(command))
        return CommandReply::failure(
            QStringLiteral("window.%1 not allowed by the permission list").arg(command));

    QWindow *w = m_window;
    const auto flag = [](bool value) { return CommandReply(QJsonValue(value)); };
    const QHash<QString, std::function<CommandReply()>> handlers{
        {QStringLiteral("title"), [w] { return CommandReply(QJsonValue(w->title())); }},
        {QStringLiteral("scale_factor"), [w] { return CommandReply(QJsonValue(w->devicePixelRatio())); }},
        {QStringLiteral("inner_size"), [w] { return CommandReply(sizeJson(w->size())); }},
        {QStringLiteral("outer_size"), [w] { return CommandReply(sizeJson(w->frameGeometry().size())); }},
        {QStringLiteral("inner_position"), [w] { return CommandReply(pointJson(w->position())); }},
        {QStringLiteral("outer_position"), [w] { return CommandReply(pointJson(w->framePosition())); }},
        {QStringLiteral("is_visible"), [=] { return flag(w->isVisible()); }},
        {QStringLiteral("is_minimized"), [=] { return flag(w->windowStates() & Qt::WindowMinimized); }},
        {QStringLiteral("is_maximized"), [=] { return flag(w->windowStates() & Qt::WindowMaximized); }},
        {QStringLiteral("is_fullscreen"), [=] { return flag(w->windowStates() & Qt::WindowFullScreen); }},
        {QStringLiteral("is_focused"), [=] { return flag(w->isActive()); }},
        {QStringLiteral("is_decorated"), [=] { return flag(!(w->flags() & Qt::FramelessWindowHint)); }},
        {QStringLiteral("is_always_on_top"), [=] { return flag(w->flags() & Qt::WindowStaysOnTopHint); }},
        {QStringLiteral("set_size"),
         [&] {
             const Result<QPoint> size = pointArg(command, args, QStringLiteral("width"), QStringLiteral("height"));
             if (!size)
                 return CommandReply::failure(size.error());
             w->resize(size->x(), size->y());
             return CommandReply(QJsonValue());
         }},
        {QStringLiteral("set_position"),
         [&] {
             const Result<QPoint> position = pointArg(command, args, QStringLiteral("x"), QStringLiteral("y"));
             if (!position)
                 return CommandReply::failure(position.error());
             w->setPosition(*position);
             return CommandReply(QJsonValue());
         }},
        {QStringLiteral("center"),
         [w] {
             const QScreen *screen = w->screen();
             if (!screen)
                 return CommandReply::failure(QStringLiteral("window.center: the window is on no display"));
             QRect frame = w->frameGeometry();
             frame.moveCenter(screen->availableGeometry().center());
             w->setFramePosition(frame.topLeft());
             return CommandReply(QJsonValue());
         }},
        {QStringLiteral("start_dragging"),
         [w] {
             if (!w->startSystemMove())
                 return CommandReply::failure(
                     QStringLiteral("window.start_dragging: the window system refused to start a drag"));
             return CommandReply(QJsonValue());
         }},
    };

    const auto handler = handlers.constFind(command);
    if (handler == handlers.constEnd())
        return CommandReply::failure(QStringLiteral("window.%1 is not supported on this platform").arg(command));
    return (*handler)();
}

} // namespace lumivale
