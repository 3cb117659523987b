#pragma once

#include "client/storage/SecretStore.h"

namespace lumivale {

// The secret in a file that only this user can read or write (mode 0600),
// for machines where no keyring answers. The file holds the secret alone.
class UserFileSecretStore final : public SecretStore {
public:
    explicit UserFileSecretStore(QString filePath);

    Result<QString> read() override;
    Status write(const QString &secret) override;
    Status remove() override;

private:
    QString m_filePath;
};

} // namespace lumivale
