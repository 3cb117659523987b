#pragma once

#include "client/storage/AuthTokenStorage.h"
#include "client/storage/KeychainSecretStore.h"
#include "core/AppConfig.h"

#include <QTest>

namespace lumivale::testing {

// The test environment has one keyring for the whole run: a test that
// stores the program's token must leave none behind, and a test that
// starts from "no token" must not find another test's. Waits for the
// keyring's answer, since its calls do not block.
inline bool forgetTokenInKeyring()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    KeychainSecretStore keyring(AppConfig::identifier, AuthTokenStorage::tokenKey);
    bool answered = false;
    keyring.remove([&](const Status &) { answered = true; });
    return QTest::qWaitFor([&] { return answered; }, 10000);
}

// The program finds this token at its next start, as after a sign-in.
inline bool storeTokenInKeyring(const QString &token)
{
    KeychainSecretStore keyring(AppConfig::identifier, AuthTokenStorage::tokenKey);
    bool stored = false;
    bool answered = false;
    keyring.write(token, [&](const Status &status) {
        stored = bool(status);
        answered = true;
    });
    return QTest::qWaitFor([&] { return answered; }, 10000) && stored;
}

} // namespace lumivale::testing
