#pragma once

#include <QAbstractListModel>
#include <QVariantList>

namespace lumivale {

// The displays as the shell reports them, in its order.
// Roles:
//   monitorIndex  the position in the list, counted from 0 (what move_to_monitor takes)
//   name          the display's name, or "Screen " + its position counted from 1
//   sizeText      "1920 × 1080"
//   isCurrent     the display that shows the HUD now
class MonitorListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role { MonitorIndexRole = Qt::UserRole + 1, NameRole, SizeTextRole, IsCurrentRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // MonitorInfo maps; nothing changes when they are the ones shown.
    void setMonitors(const QVariantList &monitors);

signals:
    void countChanged();

private:
    QVariantList m_monitors;
};

} // namespace lumivale
