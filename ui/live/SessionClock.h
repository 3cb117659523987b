#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace lumivale {

// The session timer's count: one second more every second from the moment
// it is made, and the milliseconds since then for the End flow.
class SessionClock : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text NOTIFY secondsChanged)
    // The text with every digit a zero, the widest digit of the HUD's font: the
    // timer reserves its width, so that a tick never moves the bar's controls.
    // It changes only when the count gains a digit, so the tick re-measures nothing.
    Q_PROPERTY(QString widestText READ widestText NOTIFY widestTextChanged)
public:
    explicit SessionClock(QObject *parent = nullptr);

    int seconds() const { return m_seconds; }
    QString text() const;
    QString widestText() const;
    Q_INVOKABLE qint64 elapsedMs() const { return m_since.elapsed(); }

signals:
    void secondsChanged();
    void widestTextChanged();

private:
    QTimer m_tick;
    QElapsedTimer m_since;
    int m_seconds = 0;
};

} // namespace lumivale
