#pragma once

#include <QAbstractListModel>
#include <QList>

namespace lumivale {

// A short list of choices shown as buttons, chips or a picker.
// Roles:
//   choiceId  the value the choice stands for
//   label     the text shown for it
class ChoiceListModel : public QAbstractListModel {
    Q_OBJECT
    // Notified whenever the choices change, so that a binding on it follows
    // their labels as well as their number.
    Q_PROPERTY(int count READ rowCount NOTIFY choicesChanged)
public:
    struct Choice {
        QString id;
        QString label;
        bool operator==(const Choice &) const = default;
    };
    enum Role { ChoiceIdRole = Qt::UserRole + 1, LabelRole };

    explicit ChoiceListModel(QList<Choice> choices = {}, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Resets only when the choices differ, so that an unchanged list redraws nothing.
    void setChoices(const QList<Choice> &choices);
    const QList<Choice> &choices() const { return m_choices; }
    Q_INVOKABLE QString labelOf(const QString &choiceId) const;
    // The row of a choice, -1 when there is none; the choice of a row, empty outside.
    Q_INVOKABLE int indexOf(const QString &choiceId) const;
    Q_INVOKABLE QString idAt(int row) const;

signals:
    void choicesChanged();

private:
    QList<Choice> m_choices;
};

} // namespace lumivale
