#include "client/storage/AuthTokenStorage.h"
#include "client/storage/KeychainSecretStore.h"
#include "client/storage/LocalStorage.h"
#include "client/storage/UserFileSecretStore.h"
#include "core/JsonFileStore.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>

using namespace lumivale;

namespace {

const QString deviceKey = QStringLiteral("lumivale_device_id");

// Every file under the directory whose bytes contain the text.
QStringList filesContaining(const QString &directory, const QString &text)
{
    QStringList found;
    QDirIterator it(directory, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8()))
            found.append(file.fileName());
    }
    return found;
}

// The stores of one user, in a throw-away data directory, with the real
// keyring under a service name of this run's own.
struct UserStores {
    QTemporaryDir dataDir;
    KeychainSecretStore keyring { QStringLiteral("com.lumivale.desktop.test-")
            + QUuid::createUuid().toString(QUuid::Id128),
        AuthTokenStorage::tokenKey };
    UserFileSecretStore tokenFile { dataDir.filePath(QStringLiteral("auth-token")) };
    JsonFileStore settings { dataDir.filePath(QStringLiteral(".lumivale-settings.dat")) };
    LocalStorage localStorage { dataDir.filePath(QStringLiteral("local-storage.json")) };
    AuthTokenStorage storage { keyring, tokenFile, settings, localStorage };

    ~UserStores() { keyring.remove(); }
};

} // namespace

class TokenStorageTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the D-Bus session and keyring that scripts/with-test-env.sh starts");
    }

    void tokenLivesInTheKeyringAndNowhereOnDisk()
    {
        UserStores user;
        user.localStorage.setValue(deviceKey, QStringLiteral("hud_device1"));
        user.storage.saveAuthToken(QStringLiteral("secret-token-1"));

        QCOMPARE(user.keyring.read().value(), QStringLiteral("secret-token-1"));
        QCOMPARE(user.storage.loadAuthToken(), std::optional<QString>(QStringLiteral("secret-token-1")));
        QVERIFY(!QFile::exists(user.dataDir.filePath(QStringLiteral("auth-token"))));
        QCOMPARE(filesContaining(user.dataDir.path(), QStringLiteral("secret-token-1")), QStringList());

        user.storage.clearAuthToken();
        QCOMPARE(user.storage.loadAuthToken(), std::nullopt);
        QCOMPARE(user.keyring.read().value(), QString());
        // Signing out keeps the device: the next connection reports the same one.
        QCOMPARE(user.localStorage.value(deviceKey), std::optional<QString>(QStringLiteral("hud_device1")));
    }

    void tokenSavedWhileTheKeyringWasAwayWinsOverTheKeyringsOlderOne()
    {
        UserStores user;
        QVERIFY(user.keyring.write(QStringLiteral("older-token")));
        QVERIFY(user.tokenFile.write(QStringLiteral("newer-token")));
        QCOMPARE(user.storage.loadAuthToken(), std::optional<QString>(QStringLiteral("newer-token")));
        QCOMPARE(user.keyring.read().value(), QStringLiteral("newer-token"));
        QVERIFY(!QFile::exists(user.dataDir.filePath(QStringLiteral("auth-token"))));
    }

    void clearTextTokenOfAnEarlierVersionMovesIntoTheKeyring_data()
    {
        QTest::addColumn<QString>("inSettings"); // null: key absent
        QTest::addColumn<QString>("inLocalStorage");
        QTest::addColumn<QString>("expected");

        QTest::newRow("settings file only") << "legacy-a" << QString() << "legacy-a";
        QTest::newRow("local storage only") << QString() << "legacy-b"
                                            << "legacy-b";
        QTest::newRow("both differ: settings file wins") << "legacy-a"
                                                         << "legacy-b"
                                                         << "legacy-a";
        QTest::newRow("empty in settings counts as none") << ""
                                                          << "legacy-b"
                                                          << "legacy-b";
    }

    void clearTextTokenOfAnEarlierVersionMovesIntoTheKeyring()
    {
        QFETCH(QString, inSettings);
        QFETCH(QString, inLocalStorage);
        QFETCH(QString, expected);

        UserStores user;
        if (!inSettings.isNull()) {
            user.settings.set(AuthTokenStorage::tokenKey, inSettings);
            user.settings.set(QStringLiteral("api_base_url"), QStringLiteral("https://api.example"));
            QVERIFY(user.settings.save());
        }
        if (!inLocalStorage.isNull())
            QVERIFY(user.localStorage.setValue(AuthTokenStorage::tokenKey, inLocalStorage));
        QVERIFY(user.localStorage.setValue(deviceKey, QStringLiteral("hud_device1")));

        QCOMPARE(user.storage.loadAuthToken(), std::optional<QString>(expected));
        QCOMPARE(user.keyring.read().value(), expected);
        QCOMPARE(filesContaining(user.dataDir.path(), QStringLiteral("legacy-")), QStringList());
        // Only the token left: the other keys of both files stay.
        QCOMPARE(user.localStorage.value(deviceKey), std::optional<QString>(QStringLiteral("hud_device1")));
        if (!inSettings.isNull())
            QCOMPARE(JsonFileStore(user.settings.filePath()).get(QStringLiteral("api_base_url")).toString(),
                QStringLiteral("https://api.example"));
    }

    void withoutAKeyringTheTokenGoesToAFileOnlyThisUserCanRead()
    {
        QTemporaryDir dataDir;
        const QString service
            = QStringLiteral("com.lumivale.desktop.test-") + QUuid::createUuid().toString(QUuid::Id128);
        QProcessEnvironment noKeyring = QProcessEnvironment::systemEnvironment();
        noKeyring.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        noKeyring.remove(QStringLiteral("DISPLAY")); // no bus autolaunch through X11 either
        const auto run = [&](const QStringList &args) {
            QProcess helper;
            helper.setProcessEnvironment(noKeyring);
            helper.start(QStringLiteral(CLIENT_TEST_HELPER), args);
            helper.waitForFinished(30000);
            return QString::fromUtf8(helper.readAllStandardOutput()).trimmed();
        };

        run({ "save-token", dataDir.path(), service, "secret-token-2" });
        const QFileInfo tokenFile(dataDir.filePath(QStringLiteral("auth-token")));
        QVERIFY(tokenFile.exists());
        QCOMPARE(tokenFile.permissions()
                & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                    | QFileDevice::WriteUser),
            QFileDevice::Permissions());
        QCOMPARE(filesContaining(dataDir.path(), QStringLiteral("secret-token-2")),
            QStringList { tokenFile.filePath() });
        QCOMPARE(run({ "load-token", dataDir.path(), service }), QStringLiteral("secret-token-2"));

        // The keyring answers again: the token moves there and the file goes.
        UserStores user;
        KeychainSecretStore keyring(service, AuthTokenStorage::tokenKey);
        UserFileSecretStore file(tokenFile.filePath());
        AuthTokenStorage storage(keyring, file, user.settings, user.localStorage);
        QCOMPARE(storage.loadAuthToken(), std::optional<QString>(QStringLiteral("secret-token-2")));
        QCOMPARE(keyring.read().value(), QStringLiteral("secret-token-2"));
        QVERIFY(!QFile::exists(tokenFile.filePath()));
        keyring.remove();
    }
};

QTEST_GUILESS_MAIN(TokenStorageTest)
#include "tst_tokenstorage.moc"
