#pragma once

#include <QObject>
#include <QString>

namespace lumivale::practice {

// Reads a practice question aloud. Its signal lives here only; an engine
// just emits it. Without an engine a reading does nothing and fails nothing.
class QuestionVoice : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Cancels any reading in progress, then reads the text.
    virtual void say(const QString &text) = 0;
    virtual void stop() = 0;

signals:
    // From a reading's start to its end or error.
    void speakingChanged(bool speaking);
};

} // namespace lumivale::practice
