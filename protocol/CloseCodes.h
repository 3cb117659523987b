#pragma once

#include <cstdint>

namespace lumivale::protocol {

// The service's own close codes. After all but NotReading the client must not
// reconnect; what they mean is the service's business, the client only stops
// on them. Replaced is among them because a replaced socket that came back
// would in turn replace the account's next oldest one, and so on for ever.
enum class CloseCode : std::uint16_t {
    InvalidToken = 4001, // missing, tampered or expired token
    SessionCompleted = 4002, // the session has already ended
    SessionForbidden = 4003, // the session belongs to another user, or does not exist
    Replaced = 4004, // the account opened more sockets than allowed; this was its oldest
    NotReading = 4005, // the client read too slowly: more messages waited unsent than the service keeps
};

constexpr bool stopsReconnecting(int closeCode)
{
    return closeCode == int(CloseCode::InvalidToken) || closeCode == int(CloseCode::SessionCompleted)
        || closeCode == int(CloseCode::SessionForbidden) || closeCode == int(CloseCode::Replaced);
}

} // namespace lumivale::protocol
