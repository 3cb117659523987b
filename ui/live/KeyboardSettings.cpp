/*
 * Records a new key for one action at a time and passes it to GlobalKeys as portable text.
 * startRecording names the action, keyPressed judges each key until one ends the recording, and
 * say publishes the outcome. An empty string from GlobalKeys means success; other text is the
 * error to show.
 */
#include "ui/live/KeyboardSettings.h"

#include <QKeySequence>

namespace lumivale {

namespace {

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

// Other flags, such as the keypad's, are masked out; they would otherwise make a plain Escape or
// Delete fail the test for no modifiers.
constexpr Qt::KeyboardModifiers chordModifiers
    = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

} // namespace

KeyboardSettings::KeyboardSettings(QObject *parent)
    : QObject(parent)
{
}

void KeyboardSettings::setKeys(GlobalKeys *keys)
{
    if (m_keys == keys)
        return;
    m_keys = keys;
    emit keysChanged();
}

QString KeyboardSettings::sequenceText(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == 0 || key == Qt::Key_unknown || isModifierKey(key))
        return {};
    return QKeySequence(QKeyCombination(modifiers & chordModifiers, Qt::Key(key)))
        .toString(QKeySequence::PortableText);
}

// Starting on another action while one is being recorded simply moves the recording there.
void KeyboardSettings::startRecording(const QString &action)
{
    if (m_recording == action)
        return;
    m_recording = action;
    emit recordingChanged();
    say(action, QStringLiteral("Press the new keys, Esc to stop, Backspace for none"));
}

void KeyboardSettings::stopRecording()
{
    if (m_recording.isEmpty())
        return;
    m_recording.clear();
    emit recordingChanged();
}

bool KeyboardSettings::keyPressed(int key, int modifierBits)
{
    if (m_recording.isEmpty())
        return false;
    const auto modifiers = Qt::KeyboardModifiers(modifierBits) & chordModifiers;
    // Copied because stopRecording clears the member, while the message still needs the action.
    const QString action = m_recording;
    if (modifiers == Qt::NoModifier && key == Qt::Key_Escape) {
        stopRecording();
        say(action, QString());
        return true;
    }
    if (modifiers == Qt::NoModifier && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
        stopRecording();
        const QString error = m_keys ? m_keys->setBinding(action, QString()) : QString();
        say(action, error.isEmpty() ? QStringLiteral("No key") : error);
        return true;
    }
    const QString text = sequenceText(key, modifiers);
    // A modifier pressed alone is taken, but recording goes on and waits for the rest of the
    // combination.
    if (text.isEmpty())
        return true;
    // A key without Ctrl, Alt or Super would be taken from every program the user types in.
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        // Shift does not count, so Shift+K is turned down too. Recording stays on for another try.
        say(action,
            QStringLiteral("%1 alone would be taken from every program: add Ctrl, Alt or Super")
                .arg(GlobalKeys::keyText(text)));
        return true;
    }
    // Recording ends before the binding is tried, so after an error the user has to start it
    // again.
    stopRecording();
    const QString error
        = m_keys ? m_keys->setBinding(action, text) : QStringLiteral("No system-wide shortcuts here");
    say(action, error.isEmpty() ? QStringLiteral("%1 set").arg(GlobalKeys::keyText(text)) : error);
    return true;
}

void KeyboardSettings::reset(const QString &action)
{
    // Ends any recording, even one for a different action.
    stopRecording();
    const QString error
        = m_keys ? m_keys->resetBinding(action) : QStringLiteral("No system-wide shortcuts here");
    say(action, error.isEmpty() ? QStringLiteral("Default key back") : error);
}

void KeyboardSettings::say(const QString &action, const QString &message)
{
    // Both fields are set before the one signal they share, so a listener never sees a message
    // with the wrong action.
    m_messageAction = action;
    m_message = message;
    emit messageChanged();
}

} // namespace lumivale
