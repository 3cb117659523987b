#pragma once

#include "core/Result.h"

#include <QString>

#include <functional>

namespace lumivale {

// A place that keeps one secret (the bearer token) where other users and
// other files of ours cannot see it. An empty text read back means "none".
// Every call ends by calling its `done` exactly once: at once for a store
// that needs no waiting, later for one that does (never in a nested event
// loop, so a store that hangs never freezes the interface).
class SecretStore {
public:
    using ReadDone = std::function<void(const Result<QString> &)>;
    using Done = std::function<void(const Status &)>;

    virtual ~SecretStore() = default;
    virtual void read(ReadDone done) = 0;
    virtual void write(const QString &secret, Done done) = 0;
    virtual void remove(Done done) = 0;
};

} // namespace lumivale
