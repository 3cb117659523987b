#pragma once

#include <QString>

#include <optional>

namespace lumivale {

class JsonFileStore;
class LocalStorage;
class SecretStore;

// Where the signed-in user's bearer token lives between runs: the keyring,
// or a file only this user can read while no keyring answers. Earlier
// versions left the token in the clear in the settings file and in local
// storage under "lumivale_auth_token"; the first load moves it out of there.
// No failure of any store reaches the caller, and nothing is logged.
class AuthTokenStorage {
public:
    AuthTokenStorage(
        SecretStore &keyring, SecretStore &userFile, JsonFileStore &settings, LocalStorage &localStorage);

    static const QString tokenKey;

    // The stored token; an empty stored text counts as none.
    std::optional<QString> loadAuthToken();
    void saveAuthToken(const QString &token);
    // Removes the token from every place it may be, including legacy ones.
    void clearAuthToken();

private:
    // Puts the token into the keyring, else the user file; true when one took it.
    bool storeSecurely(const QString &token);
    std::optional<QString> legacyToken() const;
    void removeLegacyCopies();

    SecretStore &m_keyring;
    SecretStore &m_userFile;
    JsonFileStore &m_settings;
    LocalStorage &m_localStorage;
};

} // namespace lumivale
