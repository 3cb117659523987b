#include "client/storage/AuthTokenStorage.h"

#include "client/storage/LocalStorage.h"
#include "client/storage/SecretStore.h"
#include "core/JsonFileStore.h"

namespace lumivale {

const QString AuthTokenStorage::tokenKey = QStringLiteral("lumivale_auth_token");

namespace {

std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> readSecret(SecretStore &store)
{
    const Result<QString> secret = store.read();
    return secret ? nonEmpty(*secret) : std::nullopt;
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

std::optional<QString> AuthTokenStorage::loadAuthToken()
{
    // The file exists only while the keyring could not take the last save,
    // so its token is newer than whatever the keyring still holds; once the
    // keyring answers again it takes the token over.
    std::optional<QString> token = readSecret(m_userFile);
    if (token && m_keyring.write(*token))
        m_userFile.remove();
    if (!token)
        token = readSecret(m_keyring);
    if (!token) {
        token = legacyToken();
        if (token && !storeSecurely(*token))
            return token; // keep the clear copy rather than lose the sign-in
    }
    removeLegacyCopies();
    return token;
}

void AuthTokenStorage::saveAuthToken(const QString &token)
{
    if (token.isEmpty()) {
        clearAuthToken();
        return;
    }
    storeSecurely(token);
    removeLegacyCopies();
}

void AuthTokenStorage::clearAuthToken()
{
    m_keyring.remove();
    m_userFile.remove();
    removeLegacyCopies();
}

bool AuthTokenStorage::storeSecurely(const QString &token)
{
    if (m_keyring.write(token)) {
        m_userFile.remove();
        return true;
    }
    return bool(m_userFile.write(token));
}

std::optional<QString> AuthTokenStorage::legacyToken() const
{
    const QJsonValue inSettings = m_settings.get(tokenKey);
    if (inSettings.isString() && !inSettings.toString().isEmpty())
        return inSettings.toString();
    return nonEmpty(m_localStorage.value(tokenKey));
}

void AuthTokenStorage::removeLegacyCopies()
{
    if (m_settings.contains(tokenKey)) {
        m_settings.remove(tokenKey);
        m_settings.save();
    }
    m_localStorage.remove(tokenKey);
}

} // namespace lumivale
