#include "client/ClientSingletons.h"
#include "core/AppConfig.h"
#include "core/JsonFileStore.h"
#include "tests/support/RecordingHttpServer.h"
#include "tests/support/ShellStandIns.h"
#include "tests/support/StoredTokenCleanup.h"

#include <QDirIterator>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// A statically linked QML module has to be referenced in the program, or the "import
// Lumivale.Client" further down may not resolve.
Q_IMPORT_QML_PLUGIN(Lumivale_ClientPlugin)

using namespace lumivale;

// The client services as the application assembles them at start-up, in a
// data directory of the test's own.
class ClientSingletonsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    ShellStandIns m_shell;

    // Worked out at each call, so it is first asked for after initTestCase() has set
    // XDG_DATA_HOME.
    QString settingsPath() const { return userDataDir() + QLatin1Char('/') + AppConfig::settingsFileName; }

private slots:
    void initTestCase() { qputenv("XDG_DATA_HOME", m_home.path().toLocal8Bit()); }
    // A failed check leaves its case early and skips the clearing at its end, so the next case
    // starts with its own clearing.
    void init() { QVERIFY(testing::forgetTokenInKeyring()); }
    void cleanupTestCase() { QVERIFY(testing::forgetTokenInKeyring()); }

    void startUpSendsWhatAnEarlierRunLeftPending()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the D-Bus session and keyring that scripts/with-test-env.sh starts");
        RecordingHttpServer portal;
        // An earlier version's clear-text token, and a save that never reached the portal.
        JsonFileStore settings(settingsPath());
        // Saved to disk before the services exist, as a finished earlier run would have left it.
        settings.set(QStringLiteral("lumivale_auth_token"), QStringLiteral("legacy-token-1"));
        QVERIFY(settings.save());
        // The last two fields, account and time, are empty. Such an entry must still go out, with
        // the token found in the settings.
        QVERIFY(
            SessionOutbox(userDataDir() + QStringLiteral("/outbox"))
                .add({ SessionOutbox::newId(), "PATCH", QUrl(portal.url().toString() + "/api/sessions/s9"),
                    R"({"status":"completed"})", QStringLiteral("live"), {}, {} }));

        // No case code asks for a retry: building the services is enough to send the pending save.
        ClientSingletons services({ "lumivale-desktop", "--web-base-url", portal.url().toString() },
            m_shell.commands, m_shell.desktop, settings);
        QCOMPARE(services.addresses().webBaseUrl, portal.url());
        QTRY_COMPARE(portal.requests().size(), 1);
        QCOMPARE(portal.requests().first().target, QByteArray("/api/sessions/s9"));
        QCOMPARE(portal.requests().first().header("Authorization"), QByteArray("Bearer legacy-token-1"));
        // The file goes only after the answer is back, later than the request seen above, hence
        // the second wait.
        QTRY_VERIFY(QDir(userDataDir() + QStringLiteral("/outbox")).isEmpty(QDir::Files));

        // The token moved into the keyring: no file of ours holds it any more.
        QDirIterator files(m_home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains("legacy-token-1"), qPrintable(file.fileName()));
        }
        services.signedInToken().clearAuthToken();
    }

    void screensReachTheServicesByName()
    {
        JsonFileStore settings(settingsPath());
        ClientSingletons services({ "lumivale-desktop" }, m_shell.commands, m_shell.desktop, settings);
        // Declared after the services, so the engine and its objects are destroyed before the
        // services they use.
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // The bindings run while the object is created. The token block saves first and then reads
        // back, so it covers both directions in one property.
        component.setData(R"(
            import QtQuick
            import Lumivale.Client
            Item {
                property string cycled: WindowManager.cycleScreen()
                property string monitor: WindowManager.getAvailableMonitors()[0].name
                property string auth: ApiClient.webAuthUrl
                property string token: { SignedInToken.saveAuthToken("qml-token"); return SignedInToken.authToken }
            })",
            QUrl());
        // create() returns null on a QML error and otherwise hands the object to the caller, who
        // must delete it.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("cycled").toString(), QStringLiteral("Switched screen"));
        QCOMPARE(object->property("monitor").toString(), QStringLiteral("Main Display (Screen 1)"));
        QCOMPARE(
            object->property("auth").toString(), QStringLiteral("http://127.0.0.1:8787/auth/desktop-auth"));
        QCOMPARE(object->property("token").toString(), QStringLiteral("qml-token"));
        services.signedInToken().clearAuthToken();
    }
};

QTEST_MAIN(ClientSingletonsTest)
#include "tst_clientsingletons.moc"
