#pragma once

#include "client/audio/AudioBlockSource.h"

#include <QList>
#include <QString>

#include <memory>

namespace lumivale::audio {

// An output device whose sound can be listened to as the meeting's audio.
struct AudioOutput {
    QString id;
    QString description;
};

// Where the meeting's audio comes from on this platform: what plays on an
// output device. The default output is the natural choice during a call.
class MeetingAudioSystem {
public:
    virtual ~MeetingAudioSystem() = default;
    virtual Result<QList<AudioOutput>> outputs() = 0;
    virtual QString defaultOutputId() = 0;
    virtual std::unique_ptr<AudioBlockSource> captureOutput(const QString &outputId) = 0;
};

// The outputs with the default one first, the others in the system's order:
// what a user choosing the meeting's audio should see.
Result<QList<AudioOutput>> outputsDefaultFirst(MeetingAudioSystem &system);

} // namespace lumivale::audio
