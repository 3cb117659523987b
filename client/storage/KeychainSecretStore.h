#pragma once

#include "client/storage/SecretStore.h"

#include <chrono>
#include <memory>

namespace QKeychain {
class Job;
}

namespace lumivale {

// The secret in the operating system's keyring (Secret Service, Keychain,
// Credential Manager) through QtKeychain. Each call starts a job and returns;
// `done` follows when the job finishes, or with a failure after `timeout`
// when the keyring does not answer (a late answer is then ignored). Once the
// store is gone, no answer reaches its callers any more.
class KeychainSecretStore final : public SecretStore {
public:
    KeychainSecretStore(
        QString service, QString key, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    ~KeychainSecretStore() override;

    void read(ReadDone done) override;
    void write(const QString &secret, Done done) override;
    void remove(Done done) override;

private:
    // Starts the job; `finished` runs once, with the job, or with none after
    // the time-out.
    void run(QKeychain::Job *job, std::function<void(QKeychain::Job *)> finished) const;

    QString m_service;
    QString m_key;
    std::chrono::milliseconds m_timeout;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace lumivale
