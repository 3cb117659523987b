#pragma once

#include "core/Result.h"

#include <QString>

namespace lumivale {

// A place that keeps one secret (the bearer token) where other users and
// other files of ours cannot see it. An empty text read back means "none".
class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual Result<QString> read() = 0;
    virtual Status write(const QString &secret) = 0;
    virtual Status remove() = 0;
};

} // namespace lumivale
