/*
 * Maps command names to handlers and runs the one asked for. The constructor fills a table in
 * which each entry ties a method of the window or system commands to the keys and types of its
 * arguments. Both entry points bring their input to one argument object and share the dispatch
 * path: find the handler, refuse unreadable arguments, decode, call. The handlers hold the two
 * command objects by reference, so these have to outlive the dispatcher.
 */
#include "shell/CommandDispatcher.h"

#include "overlay/WindowCommands.h"
#include "services/SystemCommands.h"
#include "shell/ArgumentReader.h"

#include <optional>
#include <tuple>

namespace lumivale {

namespace {

// One argument of a command: its key and how to decode it.
template <typename T> struct Arg {
    QString key;
    // T ties the decoder's return type to the slot its value goes into, so a mismatch between the
    // two does not compile.
    Result<T> (ArgumentReader::*read)(const QString &) const;
};

Arg<bool> boolean(const char *key)
{
    return { QString::fromLatin1(key), &ArgumentReader::boolean };
}
Arg<double> number(const char *key)
{
    return { QString::fromLatin1(key), &ArgumentReader::number };
}
Arg<std::size_t> index(const char *key)
{
    return { QString::fromLatin1(key), &ArgumentReader::index };
}
Arg<QString> string(const char *key)
{
    return { QString::fromLatin1(key), &ArgumentReader::string };
}
Arg<std::optional<QString>> optionalString(const char *key)
{
    return { QString::fromLatin1(key), &ArgumentReader::optionalString };
}
Arg<QList<ClickableRect>> rectList(const char *key)
{
    return { QString::fromLatin1(key), &ArgumentReader::rectList };
}

// Fills the slot, or leaves it empty and puts the reader's message in error. The bool result lets
// the caller chain these calls with &&.
template <typename T>
bool decodeInto(const ArgumentReader &reader, const Arg<T> &arg, std::optional<T> &slot, QString &error)
{
    Result<T> value = (reader.*arg.read)(arg.key);
    if (!value) {
        error = value.error();
        return false;
    }
    slot = std::move(value.value());
    return true;
}

// A handler that decodes the arguments left to right, stops at the first
// that fails, and calls the body only when all of them decoded.
template <typename Target, typename... Params, typename... T>
std::function<CommandReply(const ArgumentReader &)> decodeThen(
    Target &target, CommandReply (Target::*body)(Params...), Arg<T>... args)
{
    // The target is captured by reference, but the argument descriptions are copied because the
    // handler outlives the call that builds it.
    return [&target, body, args...](const ArgumentReader &reader) {
        std::tuple<std::optional<T>...> decoded;
        return std::apply(
            [&](auto &...value) {
                QString error;
                // The && fold gives the left-to-right order and the early stop. With {"width":
                // 440, "height": "600"}, resize_app_window fills width, fails on height and does
                // not reach the body. For a command without arguments the fold is empty and counts
                // as true, so the body is called straight away and any keys sent are ignored.
                if (!(decodeInto(reader, args, value, error) && ...))
                    return CommandReply::failure(error);
                return (target.*body)(*value...);
            },
            decoded);
    };
}

} // namespace

CommandDispatcher::CommandDispatcher(WindowCommands &window, SystemCommands &system)
{
    using W = WindowCommands;
    using S = SystemCommands;
    // Arguments must be listed in the order of the body's parameters, since values are passed by
    // position; width and height swapped would still compile.
    m_handlers = {
        { QStringLiteral("enforce_screenshare_invisibility"),
            decodeThen(window, &W::enforceScreenshareInvisibility) },
        { QStringLiteral("set_selective_click_through"),
            decodeThen(window, &W::setSelectiveClickThrough, boolean("enabled"), rectList("rects")) },
        { QStringLiteral("set_click_through"), decodeThen(window, &W::setClickThrough, boolean("ignore")) },
        { QStringLiteral("get_available_monitors"), decodeThen(window, &W::getAvailableMonitors) },
        { QStringLiteral("set_screen_position"),
            decodeThen(window, &W::setScreenPosition, string("position")) },
        { QStringLiteral("cycle_screen"), decodeThen(window, &W::cycleScreen) },
        { QStringLiteral("move_to_monitor"),
            decodeThen(window, &W::moveToMonitor, index("monitorIndex"), optionalString("position")) },
        { QStringLiteral("move_to_cursor_screen"), decodeThen(window, &W::moveToCursorScreen) },
        { QStringLiteral("set_auto_follow_screen"),
            decodeThen(window, &W::setAutoFollowScreen, boolean("enabled")) },
        { QStringLiteral("get_auto_follow_screen"), decodeThen(window, &W::getAutoFollowScreen) },
        { QStringLiteral("open_browser"), decodeThen(system, &S::openBrowser, string("url")) },
        { QStringLiteral("open_privacy_settings"),
            decodeThen(system, &S::openPrivacySettings, optionalString("settingType")) },
        { QStringLiteral("minimize_app_window"), decodeThen(window, &W::minimizeAppWindow) },
        { QStringLiteral("resize_app_window"),
            decodeThen(window, &W::resizeAppWindow, number("width"), number("height")) },
        { QStringLiteral("start_dragging_window"), decodeThen(window, &W::startDraggingWindow) },
        { QStringLiteral("close_app_window"), decodeThen(window, &W::closeAppWindow) },
        { QStringLiteral("capture_screen"), decodeThen(system, &S::captureScreen) },
        { QStringLiteral("check_system_permissions"), decodeThen(system, &S::checkSystemPermissions) },
    };
}

CommandReply CommandDispatcher::invoke(const QString &name, const QJsonObject &args)
{
    // With no duplicates listed, the reader's duplicate test cannot fire on this path.
    return dispatch(name, ArgumentObject { args, {} });
}

CommandReply CommandDispatcher::invokeJson(const QString &name, const QByteArray &argsJson)
{
    return dispatch(name, ArgumentObject::parse(argsJson));
}

CommandReply CommandDispatcher::dispatch(const QString &name, const Result<ArgumentObject> &arguments)
{
    // The name is looked up before the arguments are judged, so an unknown command sent with
    // broken JSON answers "not found".
    const auto handler = m_handlers.constFind(name);
    if (handler == m_handlers.constEnd())
        return CommandReply::failure(QStringLiteral("command %1 not found").arg(name));
    if (!arguments)
        return CommandReply::failure(
            QStringLiteral("invalid args for command `%1`: %2").arg(name, arguments.error()));
    // The reader is a temporary that refers to the caller's argument object, so a handler must not
    // keep it after returning.
    return (*handler)(ArgumentReader(name, *arguments));
}

} // namespace lumivale
