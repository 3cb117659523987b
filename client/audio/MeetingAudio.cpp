/*
 * Reorders the system's output list so that the default device leads, passing a failed listing
 * through.
 */
#include "client/audio/MeetingAudio.h"

#include <algorithm>

namespace lumivale::audio {

Result<QList<AudioOutput>> outputsDefaultFirst(MeetingAudioSystem &system)
{
    Result<QList<AudioOutput>> outputs = system.outputs();
    if (!outputs)
        return outputs;
    const QString preferred = system.defaultOutputId();
    // When no id matches the preferred one, the order stays as it was.
    std::stable_partition(outputs.value().begin(), outputs.value().end(),
        [&](const AudioOutput &output) { return output.id == preferred; });
    return outputs;
}

} // namespace lumivale::audio
