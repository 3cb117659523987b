#pragma once

#include "client/storage/SecretStore.h"

#include <chrono>

namespace QKeychain {
class Job;
}

namespace lumivale {

// The secret in the operating system's keyring (Secret Service, Keychain,
// Credential Manager) through QtKeychain. Its jobs are asynchronous; each
// call here waits for its job in a local event loop, at most `timeout`, so
// that start-up can read the token synchronously and a keyring that never
// answers turns into a failure instead of a hang.
class KeychainSecretStore final : public SecretStore {
public:
    KeychainSecretStore(
        QString service, QString key, std::chrono::milliseconds timeout = std::chrono::seconds(5));

    Result<QString> read() override;
    Status write(const QString &secret) override;
    Status remove() override;

private:
    // Runs the job to its end or to the time-out; false on time-out, in
    // which case the job deletes itself whenever it finishes.
    bool runToCompletion(QKeychain::Job *job) const;

    QString m_service;
    QString m_key;
    std::chrono::milliseconds m_timeout;
};

} // namespace lumivale
