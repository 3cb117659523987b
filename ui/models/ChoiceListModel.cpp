/*
 * Serves a list of id and label pairs to views and answers lookups between id, label and row by
 * scanning it. The data comes in through the constructor or setChoices(), which replaces the whole
 * list in one model reset. A lookup that finds nothing returns an empty string or -1.
 */
#include "ui/models/ChoiceListModel.h"

namespace lumivale {

ChoiceListModel::ChoiceListModel(QList<Choice> choices, QObject *parent)
    : QAbstractListModel(parent)
    , m_choices(std::move(choices))
{
}

int ChoiceListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: rows exist only under the invalid root index.
    return parent.isValid() ? 0 : int(m_choices.size());
}

QVariant ChoiceListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Choice &choice = m_choices.at(index.row());
    switch (role) {
    case ChoiceIdRole:
        return choice.id;
    case LabelRole:
    case Qt::DisplayRole:
        return choice.label;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChoiceListModel::roleNames() const
{
    return { { ChoiceIdRole, "choiceId" }, { LabelRole, "label" } };
}

void ChoiceListModel::setChoices(const QList<Choice> &choices)
{
    if (choices == m_choices)
        return;
    beginResetModel();
    m_choices = choices;
    endResetModel();
    // Emitted after the reset has ended, so handlers already read the new rows and count.
    emit choicesChanged();
}

QString ChoiceListModel::labelOf(const QString &choiceId) const
{
    for (const Choice &choice : m_choices) {
        if (choice.id == choiceId)
            return choice.label;
    }
    return {};
}

int ChoiceListModel::indexOf(const QString &choiceId) const
{
    for (qsizetype row = 0; row < m_choices.size(); ++row) {
        if (m_choices.at(row).id == choiceId)
            return int(row);
    }
    return -1;
}

QString ChoiceListModel::idAt(int row) const
{
    return row >= 0 && row < m_choices.size() ? m_choices.at(row).id : QString();
}

} // namespace lumivale
