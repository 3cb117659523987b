#pragma once

#include "client/api/ApiClient.h"
#include "client/bridge/MicrophoneProbe.h"
#include "client/bridge/WindowManager.h"
#include "client/config/ServiceAddresses.h"
#include "client/storage/AuthTokenStorage.h"
#include "client/storage/KeychainSecretStore.h"
#include "client/storage/LocalStorage.h"
#include "client/storage/SignedInToken.h"
#include "client/storage/UserFileSecretStore.h"

#include <QNetworkAccessManager>
#include <QStringList>

namespace lumivale {

// The objects behind the Lumivale.Client QML singletons (token storage, API
// client, window manager) and what they are built from, created once at
// start-up from the command table and the shell's facilities. The stored
// token is read at once; pending session saves from an earlier run are sent
// again as soon as it is there, and a sign-out sends its account's saves one
// last time and forgets them.
class ClientSingletons {
public:
    ClientSingletons(const QStringList &arguments, CommandInvoker &commands, DesktopFacilities &desktop,
        JsonFileStore &settings);
    ~ClientSingletons();

    const ServiceAddresses &addresses() const { return m_addresses; }
    LocalStorage &localStorage() { return m_localStorage; }
    SignedInToken &signedInToken() { return m_signedInToken; }
    ApiClient &apiClient() { return m_apiClient; }
    WindowManager &windowManager() { return m_windowManager; }

private:
    ServiceAddresses m_addresses;
    QNetworkAccessManager m_network;
    KeychainSecretStore m_keyring;
    UserFileSecretStore m_tokenFile;
    LocalStorage m_localStorage;
    AuthTokenStorage m_authTokenStorage;
    SignedInToken m_signedInToken;
    ApiClient m_apiClient;
    SystemMicrophoneProbe m_microphone;
    WindowManager m_windowManager;
};

} // namespace lumivale
