#pragma once

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace lumivale {

// A copy button's short-lived confirmation: copy() puts the text on the
// clipboard and `copied` stays on for two seconds. An empty text copies
// nothing and confirms nothing.
class CopiedFlag : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)
public:
    static constexpr int shownMs = 2000;

    explicit CopiedFlag(QObject *parent = nullptr);

    bool copied() const { return m_timer.isActive(); }
    Q_INVOKABLE bool copy(const QString &text);
    // Back to the initial state, as when the panel is shown again.
    void reset();

signals:
    void copiedChanged();

private:
    QTimer m_timer;
};

} // namespace lumivale
