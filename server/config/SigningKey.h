#pragma once

#include "core/Result.h"

#include <QByteArray>

namespace lumivale::server {

struct ServerConfig;

// The token signing key: the key file named by an option, else the secret
// from the environment, else the data directory's key file, made with fresh random bytes and
// owner-only permissions when it does not exist yet. There is no built-in key.
class SigningKey {
public:
    static constexpr int MinimumBytes = 32;

    static Result<QByteArray> load(const ServerConfig &config);

private:
    static Result<QByteArray> readFile(const QString &path);
    static Result<QByteArray> create(const QString &path);
};

} // namespace lumivale::server
