/*
 * Holds the token in memory for QML and passes changes on to AuthTokenStorage. Loading, saving and
 * signing out all meet in setToken, which marks the token as loaded; that mark also makes a slower
 * read of the stores give way to a newer save or sign-out.
 */
#include "client/storage/SignedInToken.h"

#include "client/QmlSingletonInstance.h"
#include "client/storage/AuthTokenStorage.h"

namespace lumivale {

SignedInToken::SignedInToken(AuthTokenStorage &storage, QObject *parent)
    : QObject(parent)
    , m_storage(storage)
{
}

SignedInToken *SignedInToken::create(QQmlEngine *, QJSEngine *)
{
    return QmlSingletonInstance<SignedInToken>::get();
}

void SignedInToken::loadAuthToken()
{
    if (m_loading || m_loaded)
        return;
    m_loading = true;
    m_storage.loadAuthToken([this](const std::optional<QString> &stored) {
        m_loading = false;
        // A save or a sign-out while the stores were being read is newer.
        if (m_loaded)
            return;
        setToken(stored.value_or(QString()));
    });
}

void SignedInToken::saveAuthToken(const QString &token)
{
    // Emitted before setToken, so a handler still sees the old token in `authToken`. Saving the
    // same token again emits nothing.
    if (!m_token.isEmpty() && m_token != token)
        emit accountLeft(m_token);
    setToken(token);
    m_storage.saveAuthToken(token);
}

void SignedInToken::clearAuthToken()
{
    if (!m_token.isEmpty())
        emit accountLeft(m_token);
    setToken({});
    m_storage.clearAuthToken();
}

void SignedInToken::setToken(const QString &token)
{
    // The token is in place before either signal goes out. A first load that finds none emits
    // loadedChanged alone, as the text stays empty.
    const bool changed = token != m_token;
    m_token = token;
    if (!m_loaded) {
        m_loaded = true;
        emit loadedChanged();
    }
    if (changed)
        emit authTokenChanged();
}

} // namespace lumivale
