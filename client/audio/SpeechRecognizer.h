#pragma once

#include "core/Result.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace lumivale::audio {

struct SpeechResult {
    QString transcript;
    bool isFinal = false;
};

// A platform's continuous recogniser on the microphone: interim results, one
// alternative each. Its signals live here only; backends just emit them.
class SpeechRecognizer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual Status start(const QString &languageTag) = 0;
    virtual void stop() = 0;

signals:
    // The recogniser's whole result list; entries from firstChanged on are new or revised.
    void resultsChanged(const QList<lumivale::audio::SpeechResult> &results, int firstChanged);
    void errorOccurred(const QString &code);
    // The recogniser stopped by itself.
    void ended();
};

// What one result event means for the transcript: the final phrases in
// order (trimmed, never empty) and the joined text still being spoken.
struct SpeechUpdate {
    QStringList finalPhrases;
    QString interimText;
};
SpeechUpdate walkSpeechResults(const QList<SpeechResult> &results, int firstChanged);

// The recogniser's language tag for a language label of the HUD's pickers.
QString speechLanguageTag(const QString &languageLabel);

} // namespace lumivale::audio
