#pragma once

#include "client/storage/SecretStore.h"

namespace lumivale {

// The secret in a file that only this user can read or write (mode 0600),
// for machines where no keyring answers. The file holds the secret alone.
// Each call is done before it returns.
class UserFileSecretStore final : public SecretStore {
public:
    explicit UserFileSecretStore(QString filePath);

    void read(ReadDone done) override { done(readNow()); }
    void write(const QString &secret, Done done) override { done(writeNow(secret)); }
    void remove(Done done) override { done(removeNow()); }

private:
    Result<QString> readNow() const;
    Status writeNow(const QString &secret);
    Status removeNow();

    QString m_filePath;
};

} // namespace lumivale
