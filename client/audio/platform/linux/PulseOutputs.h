#pragma once

#include "client/audio/MeetingAudio.h"

namespace lumivale::audio {

// The PulseAudio sinks of this session, whose monitors carry what they play.
class PulseOutputs : public MeetingAudioSystem {
public:
    Result<QList<AudioOutput>> outputs() override;
    QString defaultOutputId() override;
    std::unique_ptr<AudioBlockSource> captureOutput(const QString &outputId) override;
};

} // namespace lumivale::audio
