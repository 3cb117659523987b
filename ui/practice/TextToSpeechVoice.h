#pragma once

#include "ui/practice/QuestionVoice.h"

#include <QStringList>

class QTextToSpeech;

namespace lumivale::practice {

// The system's speech synthesis through Qt TextToSpeech (speech-dispatcher
// on Linux): American English at the engine's normal rate and pitch, with the
// preferred voice when the engine has one.
class TextToSpeechVoice : public QuestionVoice {
    Q_OBJECT
public:
    explicit TextToSpeechVoice(QObject *parent = nullptr);
    ~TextToSpeechVoice() override;

    void say(const QString &text) override;
    void stop() override;

    // The index of the first voice whose name carries one of the well-known
    // natural-sounding markers, or -1 for the engine's default.
    static int preferredVoice(const QStringList &voiceNames);

private:
    void chooseVoice();
    void stateChanged();

    QTextToSpeech *m_speech = nullptr;
    bool m_voiceChosen = false;
    bool m_speaking = false;
};

} // namespace lumivale::practice
