#pragma once

#include <QString>

namespace lumivale::server {

// Passwords become Argon2id hash strings (libsodium's "$argon2id$..." form,
// salt and cost included); the password itself is never kept.
class PasswordHasher {
public:
    // Fails (empty result) only when the machine cannot give the memory.
    static QString hash(const QString &password);
    static bool verify(const QString &hash, const QString &password);
    // Burns the time of one verification; used for unknown accounts so that
    // the answer's timing does not tell which addresses have an account.
    static void verifyDummy(const QString &password);
};

} // namespace lumivale::server
