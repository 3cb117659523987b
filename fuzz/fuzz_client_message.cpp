/*
 * Feeds the same bytes to the client message parser and to the audio frame decoder, and aborts
 * when something either accepts does not survive re-encoding.
 */
#include "protocol/AudioFrame.h"
#include "protocol/RealtimeMessages.h"

#include <cstdlib>
#include <vector>

namespace protocol = lumivale::protocol;

// What the service reads from a desktop client: text messages and audio frames.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto message = protocol::parseClientMessage(QString::fromUtf8(bytes));
    if (message) {
        const auto again = protocol::parseClientMessage(protocol::encode(*message));
        if (!again || *again != *message)
            std::abort();
    }
    const auto frame = protocol::decodeFrame(bytes);
    if (frame) {
        std::vector<std::int16_t> samples;
        for (qsizetype i = 0; i < frame->sampleCount(); ++i)
            samples.push_back(frame->sample(i));
        // Frames must give back the exact input bytes, where messages need only compare equal, so
        // decodeFrame() has to refuse whatever encodeFrame() would write differently.
        if (protocol::encodeFrame(frame->channel, std::span<const std::int16_t>(samples)) != bytes)
            std::abort();
    }
    return 0;
}
