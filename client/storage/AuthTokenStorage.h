#pragma once

#include "core/Result.h"

#include <QString>

#include <functional>
#include <optional>

namespace lumivale {

class JsonFileStore;
class LocalStorage;
class SecretStore;

// Where the signed-in user's bearer token lives between runs: the keyring,
// or a file only this user can read while no keyring answers. Earlier
// versions left the token in the clear in the settings file and in local
// storage under "lumivale_auth_token"; the first load moves it out of there.
//
// A sign-out is recorded on disk before the token is deleted, and that
// record is kept until every store has let the token go: a keyring that
// cannot delete it at sign-out cannot sign the user back in at the next
// start, and the deletion is tried again then.
//
// Every call ends in its `done`, perhaps later (the keyring answers
// asynchronously). No failure of a store reaches the caller beyond that, and
// nothing is logged.
class AuthTokenStorage {
public:
    using Loaded = std::function<void(const std::optional<QString> &)>;
    using Done = std::function<void()>;

    AuthTokenStorage(
        SecretStore &keyring, SecretStore &userFile, JsonFileStore &settings, LocalStorage &localStorage);

    static const QString tokenKey;
    // The local-storage key of a sign-out not yet completed in every store.
    static const QString signedOutKey;

    // The stored token; an empty stored text counts as none.
    void loadAuthToken(Loaded done);
    void saveAuthToken(const QString &token, Done done = {});
    // Removes the token from every place it may be, including legacy ones.
    void clearAuthToken(Done done = {});

private:
    void loadFromStores(Loaded done);
    // Puts the token into the keyring, else the user file; `stored` tells
    // whether one took it.
    void storeSecurely(const QString &token, std::function<void(bool stored)> stored);
    // Deletes the token from both stores, then forgets the sign-out record
    // if both succeeded.
    void completeSignOut(Done done);
    std::optional<QString> legacyToken() const;
    void removeLegacyCopies();

    SecretStore &m_keyring;
    SecretStore &m_userFile;
    JsonFileStore &m_settings;
    LocalStorage &m_localStorage;
};

} // namespace lumivale
