#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace lumivale {

// The HUD's one toast: a new text replaces the shown one, and every toast
// empties the slot three seconds after it was shown, even when a later one
// is showing by then.
class ToastSlot : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
public:
    static constexpr int shownMs = 3000;

    using QObject::QObject;

    const QString &text() const { return m_text; }
    Q_INVOKABLE void show(const QString &text);

signals:
    void textChanged();

private:
    void setText(const QString &text);

    QString m_text;
};

} // namespace lumivale
