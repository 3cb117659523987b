/*
 * Keeps the token in memory for QML, with a flag that tells a token known to be empty from one not
 * yet asked for.
 */
#include "client/storage/TokenStorage.h"

#include "client/QmlSingletonInstance.h"
#include "client/storage/AuthTokenStorage.h"

namespace lumivale {

TokenStorage::TokenStorage(AuthTokenStorage &storage, QObject *parent)
    : QObject(parent)
    , m_storage(storage)
{
}

TokenStorage *TokenStorage::create(QQmlEngine *, QJSEngine *)
{
    return QmlSingletonInstance<TokenStorage>::get();
}

QString TokenStorage::loadAuthToken()
{
    if (!m_loaded) {
        m_token = m_storage.loadAuthToken().value_or(QString());
        m_loaded = true;
    }
    return m_token;
}

void TokenStorage::saveAuthToken(const QString &token)
{
    m_storage.saveAuthToken(token);
    m_token = token;
    m_loaded = true;
}

// Setting the flag here too makes a later load answer "none" from memory.
void TokenStorage::clearAuthToken()
{
    m_storage.clearAuthToken();
    m_token.clear();
    m_loaded = true;
}

} // namespace lumivale
