/*
 * Turns the desktop's display list into the names and JSON records shown by the interface, with
 * one naming rule shared by the list and by the controller's replies.
 */
#include "overlay/MonitorList.h"

#include <QJsonObject>

namespace lumivale {

QString displayName(const QList<DisplayInfo> &displays, std::size_t index)
{
    // The range check comes before at(), which must not be given an index past the end. Such an
    // index still gets a numbered name: 4 gives "Screen 5".
    if (index < static_cast<std::size_t>(displays.size())) {
        if (const auto &name = displays.at(static_cast<qsizetype>(index)).name)
            return *name;
    }
    return QStringLiteral("Screen %1").arg(index + 1);
}

QJsonArray monitorInfoList(const QList<DisplayInfo> &displays, const std::optional<DisplayInfo> &current)
{
    // A current display without a name leaves every entry's is_current false.
    const std::optional<QString> currentName = current ? current->name : std::nullopt;
    QJsonArray list;
    for (qsizetype i = 0; i < displays.size(); ++i) {
        const DisplayInfo &display = displays.at(i);
        const QString name = displayName(displays, static_cast<std::size_t>(i));
        QJsonObject info;
        info.insert(QStringLiteral("name"), name);
        info.insert(QStringLiteral("x"), display.x);
        info.insert(QStringLiteral("y"), display.y);
        // QJsonValue has no unsigned constructor; qint64 holds the full 32-bit range.
        info.insert(QStringLiteral("width"), static_cast<qint64>(display.width));
        info.insert(QStringLiteral("height"), static_cast<qint64>(display.height));
        info.insert(QStringLiteral("scale_factor"), display.scaleFactor);
        info.insert(QStringLiteral("is_current"), currentName.has_value() && *currentName == name);
        list.append(info);
    }
    return list;
}

} // namespace lumivale
