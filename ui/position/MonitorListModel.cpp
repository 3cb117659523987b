/*
 * Presents a stored list of monitor maps row by row, turning their fields into texts and flags
 * when a view asks for them. setMonitors() swaps the whole list in one reset, after which the
 * views read everything again.
 */
#include "ui/position/MonitorListModel.h"

namespace lumivale {

int MonitorListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_monitors.size());
}

QVariant MonitorListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const QVariantMap monitor = m_monitors.at(index.row()).toMap();
    switch (role) {
    case MonitorIndexRole:
        return index.row();
    case NameRole: {
        const QString name = monitor.value(QStringLiteral("name")).toString();
        return name.isEmpty() ? QStringLiteral("Screen %1").arg(index.row() + 1) : name;
    }
    case SizeTextRole:
        // A missing width or height converts to 0, so it shows as 0 in the text.
        return QStringLiteral("%1 × %2")
            .arg(monitor.value(QStringLiteral("width")).toLongLong())
            .arg(monitor.value(QStringLiteral("height")).toLongLong());
    case IsCurrentRole:
        return monitor.value(QStringLiteral("is_current")).toBool();
    default:
        return {};
    }
}

QHash<int, QByteArray> MonitorListModel::roleNames() const
{
    return { { MonitorIndexRole, "monitorIndex" }, { NameRole, "name" }, { SizeTextRole, "sizeText" },
        { IsCurrentRole, "isCurrent" } };
}

void MonitorListModel::setMonitors(const QVariantList &monitors)
{
    if (monitors == m_monitors)
        return;
    // Compared before the assignment, since afterwards the sizes are equal. If only the current
    // display changes, the rows reset but countChanged stays silent.
    const bool countChanges = monitors.size() != m_monitors.size();
    beginResetModel();
    m_monitors = monitors;
    endResetModel();
    if (countChanges)
        emit countChanged();
}

} // namespace lumivale
