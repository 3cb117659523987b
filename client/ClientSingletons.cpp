/*
 * Wires the token store, API client and window manager together and publishes their addresses to
 * QML for as long as this object lives. The token holder feeds the API client through a callback,
 * and its signals drive the client's retries and account clean-up.
 */
#include "client/ClientSingletons.h"

#include "client/QmlSingletonInstance.h"
#include "core/AppConfig.h"

#include <QProcessEnvironment>

namespace lumivale {

// Members initialise in the header's order, so m_localStorage, though not listed here, exists
// before m_authTokenStorage takes it.
ClientSingletons::ClientSingletons(const QStringList &arguments, CommandInvoker &commands,
    DesktopFacilities &desktop, JsonFileStore &settings)
    : m_addresses(ServiceAddresses::resolve(arguments, QProcessEnvironment::systemEnvironment(), settings))
    , m_keyring(AppConfig::identifier, AuthTokenStorage::tokenKey)
    , m_tokenFile(userDataDir() + QStringLiteral("/auth-token"))
    , m_authTokenStorage(m_keyring, m_tokenFile, settings, m_localStorage)
    , m_signedInToken(m_authTokenStorage)
    , m_apiClient(m_addresses, &m_network, SessionOutbox(userDataDir() + QStringLiteral("/outbox")),
          [this]() -> std::optional<QString> {
              // Read afresh on each call, so a later sign-in or sign-out is followed; an empty
              // token becomes nullopt.
              const QString token = m_signedInToken.authToken();
              return token.isEmpty() ? std::nullopt : std::optional<QString>(token);
          })
    , m_windowManager(commands, desktop, m_microphone)
{
    QmlSingletonInstance<SignedInToken>::set(&m_signedInToken);
    QmlSingletonInstance<ApiClient>::set(&m_apiClient);
    QmlSingletonInstance<WindowManager>::set(&m_windowManager);
    QObject::connect(&m_signedInToken, &SignedInToken::accountLeft, &m_apiClient, &ApiClient::forgetAccount);
    // Pending saves go once the token that made them is known.
    QObject::connect(&m_signedInToken, &SignedInToken::loadedChanged, &m_apiClient,
        &ApiClient::retryPendingSaves, Qt::SingleShotConnection);
    // Last, so that a loadedChanged emitted during the load finds its connection already made.
    m_signedInToken.loadAuthToken();
}

ClientSingletons::~ClientSingletons()
{
    // Cleared while the members still exist; they are destroyed only after this body.
    QmlSingletonInstance<SignedInToken>::set(nullptr);
    QmlSingletonInstance<ApiClient>::set(nullptr);
    QmlSingletonInstance<WindowManager>::set(nullptr);
}

} // namespace lumivale
