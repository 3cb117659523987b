#pragma once

#include "client/audio/MicrophoneCheck.h"
#include "client/audio/SpeechRecognizer.h"
#include "ui/practice/QuestionVoice.h"

#include <QObject>
#include <QtQmlIntegration>

#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace lumivale::practice {

// Where a practice screen gets its voice and its recogniser: the application
// builds this once (the system's speech synthesis, the platform's or the
// service's recogniser), tests put fakes in. Each screen asks for its own, so
// closing a screen ends its reading and its listening.
class PracticeDevices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    struct Factories {
        std::function<std::unique_ptr<QuestionVoice>()> makeVoice;
        // Empty where no recogniser can run.
        std::function<std::unique_ptr<audio::SpeechRecognizer>()> makeRecognizer;
        // Why the microphone does not open; empty where nothing can tell.
        std::function<MicrophoneCheck()> checkMicrophone;
    };

    explicit PracticeDevices(Factories factories, QObject *parent = nullptr);

    static PracticeDevices *create(QQmlEngine *, QJSEngine *);

    std::unique_ptr<QuestionVoice> makeVoice() const;
    // Null when there is no recogniser.
    std::unique_ptr<audio::SpeechRecognizer> makeRecognizer() const;
    // Nothing when it cannot be told.
    std::optional<MicrophoneCheck> checkMicrophone() const;

private:
    Factories m_factories;
};

} // namespace lumivale::practice
