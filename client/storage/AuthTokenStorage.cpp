/*
 * Decides which of four places supplies the bearer token and keeps them in step. A load first
 * checks for an unfinished sign-out, then tries the user file, the keyring and the legacy copies
 * in that order, moving what it finds towards the keyring. Saving and signing out go through the
 * same two stores as chained callbacks, so each step starts only after the one before it has
 * answered. The callbacks hold a plain pointer to this object, which must therefore outlive any
 * call in progress.
 */
#include "client/storage/AuthTokenStorage.h"

#include "client/storage/LocalStorage.h"
#include "client/storage/SecretStore.h"
#include "core/JsonFileStore.h"

namespace lumivale {

const QString AuthTokenStorage::tokenKey = QStringLiteral("lumivale_auth_token");
const QString AuthTokenStorage::signedOutKey = QStringLiteral("lumivale_signed_out");

namespace {

std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

// A failed read counts as no token, so the search in loadFromStores goes on to the next place
// instead of ending there.
std::optional<QString> secretIn(const Result<QString> &read)
{
    return read ? nonEmpty(*read) : std::nullopt;
}

// Saving and signing out may be given no callback, and invoking an empty std::function throws.
template <typename Callback, typename... Args> void call(const Callback &callback, Args &&...args)
{
    if (callback)
        callback(std::forward<Args>(args)...);
}

} // namespace

AuthTokenStorage::AuthTokenStorage(
    SecretStore &keyring, SecretStore &userFile, JsonFileStore &settings, LocalStorage &localStorage)
    : m_keyring(keyring)
    , m_userFile(userFile)
    , m_settings(settings)
    , m_localStorage(localStorage)
{
}

// Unlike the other calls, this one invokes `done` unchecked, so it must not be empty.
void AuthTokenStorage::loadAuthToken(Loaded done)
{
    if (m_localStorage.value(signedOutKey)) {
        // Signed out, though a store may still hold the token: it stays unused.
        completeSignOut([done = std::move(done)] { done(std::nullopt); });
        return;
    }
    loadFromStores(std::move(done));
}

void AuthTokenStorage::loadFromStores(Loaded done)
{
    // The file exists only while the keyring could not take the last save,
    // so its token is newer than whatever the keyring still holds; once the
    // keyring answers again it takes the token over.
    m_userFile.read([this, done = std::move(done)](const Result<QString> &inFile) {
        if (const std::optional<QString> token = secretIn(inFile)) {
            m_keyring.write(*token, [this, token, done](const Status &moved) {
                if (moved)
                    m_userFile.remove([](const Status &) {});
                // Right even when the move failed: the user file then still holds the token, and
                // the clear copies are not needed.
                removeLegacyCopies();
                done(token);
            });
            return;
        }
        m_keyring.read([this, done](const Result<QString> &inKeyring) {
            if (const std::optional<QString> token = secretIn(inKeyring)) {
                removeLegacyCopies();
                return done(token);
            }
            // Reached both when the keyring is empty and when it failed, so a legacy token still
            // signs the user in without a working keyring.
            const std::optional<QString> legacy = legacyToken();
            if (!legacy) {
                // There may still be leftovers under the key, such as an empty text or a value
                // that is not text.
                removeLegacyCopies();
                return done(std::nullopt);
            }
            storeSecurely(*legacy, [this, legacy, done](bool stored) {
                // Without a safe place, the clear copy stays rather than lose the sign-in.
                if (stored)
                    removeLegacyCopies();
                done(legacy);
            });
        });
    });
}

void AuthTokenStorage::saveAuthToken(const QString &token, Done done)
{
    // An empty token would read back as none, so saving one is a sign-out.
    if (token.isEmpty())
        return clearAuthToken(std::move(done));
    // A new sign-in ends an earlier, unfinished sign-out.
    (void)m_localStorage.remove(signedOutKey);
    storeSecurely(token, [this, done = std::move(done)](bool) {
        removeLegacyCopies();
        call(done);
    });
}

// Once the record is set, a load that arrives before the stores have answered already reports no
// token.
void AuthTokenStorage::clearAuthToken(Done done)
{
    (void)m_localStorage.setValue(signedOutKey, QStringLiteral("1"));
    removeLegacyCopies();
    completeSignOut(std::move(done));
}

void AuthTokenStorage::completeSignOut(Done done)
{
    m_keyring.remove([this, done = std::move(done)](const Status &fromKeyring) {
        // The file is tried even if the keyring failed; one failure of the two is enough to keep
        // the record for another attempt.
        m_userFile.remove([this, fromKeyring, done](const Status &fromFile) {
            if (fromKeyring && fromFile)
                (void)m_localStorage.remove(signedOutKey);
            call(done);
        });
    });
}

void AuthTokenStorage::storeSecurely(const QString &token, std::function<void(bool stored)> stored)
{
    m_keyring.write(token, [this, token, stored = std::move(stored)](const Status &inKeyring) {
        // loadFromStores looks at the file first, so an older token left there would win over the
        // one just put into the keyring.
        if (inKeyring)
            return m_userFile.remove([stored](const Status &) { stored(true); });
        m_userFile.write(token, [stored](const Status &inFile) { stored(bool(inFile)); });
    });
}

std::optional<QString> AuthTokenStorage::legacyToken() const
{
    // The settings file wins over local storage; a value there that is empty or not text falls
    // through to the latter.
    const QJsonValue inSettings = m_settings.get(tokenKey);
    if (inSettings.isString() && !inSettings.toString().isEmpty())
        return inSettings.toString();
    return nonEmpty(m_localStorage.value(tokenKey));
}

void AuthTokenStorage::removeLegacyCopies()
{
    // Checking first spares the settings file a rewrite on each load and save that finds nothing
    // to remove.
    if (m_settings.contains(tokenKey)) {
        m_settings.remove(tokenKey);
        (void)m_settings.save();
    }
    (void)m_localStorage.remove(tokenKey);
}

} // namespace lumivale
