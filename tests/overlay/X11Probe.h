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

} // namespace lumivale::testing::x11
