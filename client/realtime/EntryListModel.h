#pragma once

#include <QAbstractListModel>
#include <QList>

namespace lumivale::realtime {

// What the session's list models share: a count for QML and the notifier.
class CountedListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    using QAbstractListModel::QAbstractListModel;
    virtual int count() const = 0;

signals:
    void countChanged();
};

// A flat list of plain entries that only grows or empties as a whole.
template <typename Entry> class EntryListModel : public CountedListModel {
public:
    using CountedListModel::CountedListModel;

    int count() const override { return int(m_entries.size()); }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : count(); }
    const QList<Entry> &entries() const { return m_entries; }
    const Entry &at(int row) const { return m_entries[row]; }

    int append(Entry entry)
    {
        const int row = count();
        beginInsertRows({}, row, row);
        m_entries.append(std::move(entry));
        endInsertRows();
        emit countChanged();
        return row;
    }

    void clear()
    {
        if (m_entries.isEmpty())
            return;
        beginResetModel();
        m_entries.clear();
        endResetModel();
        emit countChanged();
    }

protected:
    const Entry *entryAt(const QModelIndex &index) const
    {
        return checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
            ? &m_entries[index.row()]
            : nullptr;
    }
    QList<Entry> m_entries;
};

} // namespace lumivale::realtime
