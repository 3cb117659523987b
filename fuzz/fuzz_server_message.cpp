/*
 * Aborts if a server message that parses is refused, or comes back different, after being encoded.
 */
#include "protocol/RealtimeMessages.h"

#include <cstdlib>

namespace protocol = lumivale::protocol;

// What a desktop client reads from the service.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto message = protocol::parseServerMessage(
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    // Refused input is an ordinary outcome; only accepted messages are held to the round trip.
    if (message) {
        const auto again = protocol::parseServerMessage(protocol::encode(*message));
        if (!again || *again != *message)
            std::abort();
    }
    return 0;
}
