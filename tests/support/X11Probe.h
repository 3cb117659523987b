#pragma once

#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStringList>
#include <QWindow>

// Looks at and drives the X server from outside the program, with the same
// tools a person would use: xwininfo, xprop, xdotool.
namespace lumivale::testing::x11 {

inline QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

inline QString windowId(const QWindow &window)
{
    return QString::number(window.winId());
}

// The window's geometry as the X server has it.
inline QRect geometryOf(const QWindow &window)
{
    const QString info = run(QStringLiteral("xwininfo"), { QStringLiteral("-id"), windowId(window) });
    const auto field = [&](const char *label) {
        const QRegularExpression pattern(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(label)));
        return pattern.match(info).captured(1).toInt();
    };
    return QRect(
        field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
}

inline QString propertiesOf(const QWindow &window, const QStringList &names)
{
    return run(QStringLiteral("xprop"), QStringList { QStringLiteral("-id"), windowId(window) } + names);
}

inline void movePointer(QPoint to)
{
    run(QStringLiteral("xdotool"),
        { QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y()) });
}

inline void click()
{
    run(QStringLiteral("xdotool"), { QStringLiteral("click"), QStringLiteral("1") });
}

// The window the keyboard goes to, as a decimal id.
inline QString focusedWindow()
{
    return run(QStringLiteral("xdotool"), { QStringLiteral("getwindowfocus") }).trimmed();
}

// Real key presses into whichever window has the keyboard.
inline void type(const QString &text)
{
    run(QStringLiteral("xdotool"),
        { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text });
}

inline void key(const QString &name)
{
    run(QStringLiteral("xdotool"), { QStringLiteral("key"), name });
}

// The running EWMH window manager's name; empty without one.
inline QString windowManagerName()
{
    const QString check = run(
        QStringLiteral("xprop"), { QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK") });
    const QString id = check.section(QLatin1Char('#'), 1).trimmed();
    if (id.isEmpty())
        return {};
    const QString name
        = run(QStringLiteral("xprop"), { QStringLiteral("-id"), id, QStringLiteral("_NET_WM_NAME") });
    return name.section(QLatin1Char('"'), 1, 1);
}

} // namespace lumivale::testing::x11
