#pragma once

#include "ApiClient.h"
#include "AuthTokenStorage.h"
#include "KeychainSecretStore.h"
#include "LocalStorage.h"
#include "MicrophoneProbe.h"
#include "ServiceAddresses.h"
#include "TokenStorage.h"
#include "UserFileSecretStore.h"
#include "WindowManager.h"

#include <QNetworkAccessManager>
#include <QStringList>

namespace lumivale {

// The interface's services, built once at start-up from the shell's
// facilities and handed to QML as the Lumivale.Client singletons. Pending
// session saves from an earlier run are sent again as soon as it exists.
class ClientServices {
public:
    ClientServices(const QStringList &arguments, CommandInvoker &commands, WindowFacility &window,
        const UrlOpener &urlOpener, JsonFileStore &settings);
    ~ClientServices();

    const ServiceAddresses &addresses() const { return m_addresses; }
    LocalStorage &localStorage() { return m_localStorage; }
    TokenStorage &tokenStorage() { return m_tokenStorage; }
    ApiClient &apiClient() { return m_apiClient; }
    WindowManager &windowManager() { return m_windowManager; }

private:
    ServiceAddresses m_addresses;
    QNetworkAccessManager m_network;
    KeychainSecretStore m_keyring;
    UserFileSecretStore m_tokenFile;
    LocalStorage m_localStorage;
    AuthTokenStorage m_authTokenStorage;
    TokenStorage m_tokenStorage;
    ApiClient m_apiClient;
    AudioSourceMicrophoneProbe m_microphone;
    WindowManager m_windowManager;
};

} // namespace lumivale
