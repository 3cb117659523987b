#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "client/bridge/GlobalKeys.h"

namespace lumivale {

// The options menu's Keyboard section: a key recorder per action over the
// HUD's system-wide keys. A click on an action's key starts recording; the
// next key combination with Ctrl, Alt or Super becomes its key; Escape stops
// without a change; Backspace or Delete alone leaves the action without a key.
// What happened is said in `message`, a key another program holds included.
class KeyboardSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(lumivale::GlobalKeys *keys READ keys WRITE setKeys NOTIFY keysChanged)
    // The action whose key is being recorded; empty when none.
    Q_PROPERTY(QString recording READ recording NOTIFY recordingChanged)
    // The last outcome in words, and the action it is about.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(QString messageAction READ messageAction NOTIFY messageChanged)

public:
    explicit KeyboardSettings(QObject *parent = nullptr);

    GlobalKeys *keys() const { return m_keys; }
    void setKeys(GlobalKeys *keys);
    QString recording() const { return m_recording; }
    QString message() const { return m_message; }
    QString messageAction() const { return m_messageAction; }

    Q_INVOKABLE void startRecording(const QString &action);
    Q_INVOKABLE void stopRecording();
    // A key pressed while recording (Qt key and modifiers, as a QML KeyEvent
    // gives them); true when the recorder took it.
    Q_INVOKABLE bool keyPressed(int key, int modifiers);
    Q_INVOKABLE void reset(const QString &action);

    // The portable text of a key combination ("Ctrl+Alt+K"); empty for a
    // modifier pressed alone, which only begins a combination.
    static QString sequenceText(int key, Qt::KeyboardModifiers modifiers);

signals:
    void keysChanged();
    void recordingChanged();
    void messageChanged();

private:
    void say(const QString &action, const QString &message);

    QPointer<GlobalKeys> m_keys;
    QString m_recording;
    QString m_message;
    QString m_messageAction;
};

} // namespace lumivale
