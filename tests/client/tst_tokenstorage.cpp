/*
 * Checks where a sign-in token ends up: in the keyring when one answers, in a private file when
 * none does, and out of the clear-text places once it has been loaded. UserStores wires an
 * AuthTokenStorage to four separate stores, and the tests read or plant values in those stores
 * directly to see what the storage really did with them. The storage calls answer through
 * callbacks, so small helpers run the event loop until the answer comes or a timeout passes.
 * Random keyring service names and temporary directories keep one test's token out of the next.
 */
#include "client/storage/AuthTokenStorage.h"
#include "client/storage/KeychainSecretStore.h"
#include "client/storage/LocalStorage.h"
#include "client/storage/SignedInToken.h"
#include "client/storage/UserFileSecretStore.h"
#include "core/JsonFileStore.h"

#include <QDirIterator>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>

using namespace lumivale;

namespace {

// A value that is not a token, planted so that sign-out and migration can be shown to remove
// nothing else.
const QString deviceKey = QStringLiteral("lumivale_device_id");

// Every file under the directory whose bytes contain the text.
QStringList filesContaining(const QString &directory, const QString &text)
{
    QStringList found;
    // QDir::Hidden is needed because the settings file name starts with a dot; without it a token
    // left there would go unnoticed.
    QDirIterator it(directory, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // A file that cannot be opened is passed over just like one without the text.
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8()))
            found.append(file.fileName());
    }
    return found;
}

// The stores of one user, in a throw-away data directory, with the real
// keyring under a service name of this run's own.
struct UserStores {
    // Member order matters: the stores below take their paths from this directory, and storage
    // takes references to the stores, so it comes last and is destroyed first.
    QTemporaryDir dataDir;
    // The random part gives each instance its own keyring entry, so runs side by side or entries
    // left behind do not mix.
    KeychainSecretStore keyring { QStringLiteral("com.lumivale.desktop.test-")
            + QUuid::createUuid().toString(QUuid::Id128),
        AuthTokenStorage::tokenKey };
    UserFileSecretStore tokenFile { dataDir.filePath(QStringLiteral("auth-token")) };
    JsonFileStore settings { dataDir.filePath(QStringLiteral(".lumivale-settings.dat")) };
    LocalStorage localStorage { dataDir.filePath(QStringLiteral("local-storage.json")) };
    AuthTokenStorage storage { keyring, tokenFile, settings, localStorage };

    ~UserStores()
    {
        // The destructor body runs before the members are destroyed, so the keyring store still
        // exists here. The outcome is ignored, as no test depends on it.
        keyring.remove([](const Status &) {});
    }
};

// An upper limit only: the waits end as soon as the callback has run.
constexpr int answerTimeoutMs = 15000;

// Waits for a call's callback, as a caller on the event loop would.
std::optional<QString> loaded(AuthTokenStorage &storage)
{
    // The outer optional says whether the callback ran, the inner one whether there is a token. A
    // single optional would make "no token" look like "no answer".
    std::optional<std::optional<QString>> answer;
    storage.loadAuthToken([&](const std::optional<QString> &token) { answer = token; });
    (void)QTest::qWaitFor([&] { return answer.has_value(); }, answerTimeoutMs); // checked by the caller
    // The placeholder equals neither nullopt nor a token used here, so a timeout also fails the
    // tests that expect to find no token.
    return answer.value_or(std::optional<QString>(QStringLiteral("<no answer>")));
}

void saved(AuthTokenStorage &storage, const QString &token)
{
    bool done = false;
    storage.saveAuthToken(token, [&] { done = true; });
    // A failing QVERIFY2 returns from this helper only: the test is marked as failed, but its slot
    // carries on after the call.
    QVERIFY2(QTest::qWaitFor([&] { return done; }, answerTimeoutMs), "the save never ended");
}

void cleared(AuthTokenStorage &storage)
{
    bool done = false;
    storage.clearAuthToken([&] { done = true; });
    QVERIFY2(QTest::qWaitFor([&] { return done; }, answerTimeoutMs), "the sign-out never ended");
}

QString readBack(SecretStore &store)
{
    std::optional<Result<QString>> answer;
    store.read([&](const Result<QString> &secret) { answer = secret; });
    (void)QTest::qWaitFor([&] { return answer.has_value(); }, answerTimeoutMs); // checked by the caller
    // Checks first that the callback ran, then that the read succeeded. An entry that is gone
    // counts as a successful read of an empty string, which keeps it distinct from "<failed>".
    return answer && *answer ? **answer : QStringLiteral("<failed>");
}

// Plants a secret in one store directly, going round AuthTokenStorage, to set up states the
// storage has to sort out.
bool written(SecretStore &store, const QString &secret)
{
    std::optional<Status> answer;
    store.write(secret, [&](const Status &status) { answer = status; });
    (void)QTest::qWaitFor([&] { return answer.has_value(); }, answerTimeoutMs); // checked by the caller
    return answer && *answer;
}

// The real keyring's contents, behind a delete that can be made to fail.
class KeyringThatMayNotDelete : public SecretStore {
public:
    explicit KeyringThatMayNotDelete(SecretStore &keyring)
        : m_keyring(keyring)
    {
    }
    // Looked at on each remove call, so a test can lock and unlock the keyring between two calls.
    bool refuseDeletion = false;
    int deletions = 0;

    void read(ReadDone done) override { m_keyring.read(std::move(done)); }
    void write(const QString &secret, Done done) override { m_keyring.write(secret, std::move(done)); }
    void remove(Done done) override
    {
        ++deletions;
        // The refusal is answered within the call and never reaches the real keyring, so the token
        // stays readable there.
        if (refuseDeletion)
            return done(Status::failure(QStringLiteral("the keyring is locked")));
        m_keyring.remove(std::move(done));
    }

private:
    // Not owned; it must outlive this wrapper.
    SecretStore &m_keyring;
};

} // namespace

class TokenStorageTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // init runs before each test function and data row, and a skip here skips that test as
        // well.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the D-Bus session and keyring that scripts/with-test-env.sh starts");
    }

    void tokenLivesInTheKeyringAndNowhereOnDisk()
    {
        UserStores user;
        QVERIFY(user.localStorage.setValue(deviceKey, QStringLiteral("hud_device1")).ok());
        saved(user.storage, QStringLiteral("secret-token-1"));

        // Read from the keyring itself, because a successful load alone would not tell which store
        // the token came from.
        QCOMPARE(readBack(user.keyring), QStringLiteral("secret-token-1"));
        QCOMPARE(loaded(user.storage), std::optional<QString>(QStringLiteral("secret-token-1")));
        QVERIFY(!QFile::exists(user.dataDir.filePath(QStringLiteral("auth-token"))));
        QCOMPARE(filesContaining(user.dataDir.path(), QStringLiteral("secret-token-1")), QStringList());

        cleared(user.storage);
        QCOMPARE(loaded(user.storage), std::nullopt);
        QCOMPARE(readBack(user.keyring), QString());
        // Signing out keeps the device: the next connection reports the same one.
        QCOMPARE(user.localStorage.value(deviceKey), std::optional<QString>(QStringLiteral("hud_device1")));
    }

    void tokenSavedWhileTheKeyringWasAwayWinsOverTheKeyringsOlderOne()
    {
        UserStores user;
        // Both tokens are planted directly: the state after a save that had to use the file while
        // the keyring still held an older token.
        QVERIFY(written(user.keyring, QStringLiteral("older-token")));
        QVERIFY(written(user.tokenFile, QStringLiteral("newer-token")));
        QCOMPARE(loaded(user.storage), std::optional<QString>(QStringLiteral("newer-token")));
        // Loading does more than choose the file's token: it also overwrites the keyring's older
        // one and then removes the file.
        QCOMPARE(readBack(user.keyring), QStringLiteral("newer-token"));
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
        // "" gives an empty but non-null string, unlike QString(). The key is therefore written to
        // the settings with an empty value, and the load has to go on to local storage and find
        // legacy-b.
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

        // The load itself performs the move; the checks after it look at what it left behind.
        QCOMPARE(loaded(user.storage), std::optional<QString>(expected));
        QCOMPARE(readBack(user.keyring), expected);
        // The shared prefix matches both legacy-a and legacy-b, so where the two differ the losing
        // copy must be gone as well.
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
        // The bus is taken away from a helper process only; this process keeps its own for the
        // second half of the test.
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
        // Masks out read and write for the owner and the current user, which Qt reports as
        // separate flags. Mode 0600 leaves nothing, while 0640 would leave ReadGroup and fail.
        QCOMPARE(tokenFile.permissions()
                & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                    | QFileDevice::WriteUser),
            QFileDevice::Permissions());
        QCOMPARE(filesContaining(dataDir.path(), QStringLiteral("secret-token-2")),
            QStringList { tokenFile.filePath() });
        // A second process does the loading, so the token can only come from disk.
        QCOMPARE(run({ "load-token", dataDir.path(), service }), QStringLiteral("secret-token-2"));

        // The keyring answers again: the token moves there and the file goes.
        UserStores user;
        // Uses the helper's service name, not the one inside UserStores, whose settings and local
        // storage are borrowed empty so that the file is the only source of the token.
        KeychainSecretStore keyring(service, AuthTokenStorage::tokenKey);
        UserFileSecretStore file(tokenFile.filePath());
        AuthTokenStorage storage(keyring, file, user.settings, user.localStorage);
        QCOMPARE(loaded(storage), std::optional<QString>(QStringLiteral("secret-token-2")));
        QCOMPARE(readBack(keyring), QStringLiteral("secret-token-2"));
        QVERIFY(!QFile::exists(tokenFile.filePath()));
        // The destructor of UserStores removes only the entry under its own service name, so this
        // one is removed here.
        keyring.remove([](const Status &) {});
    }

    void keyringCallsReturnBeforeTheKeyringAnswers()
    {
        UserStores user;
        bool answered = false;
        user.keyring.read([&](const Result<QString> &) { answered = true; });
        // The event loop has not run since the call, so the flag could be set only if read had
        // called back before returning.
        QVERIFY2(!answered, "the call waited for the keyring");
        QTRY_VERIFY_WITH_TIMEOUT(answered, answerTimeoutMs);
    }

    void aSignOutTheKeyringRefusedSticksAcrossARestart()
    {
        UserStores user;
        saved(user.storage, QStringLiteral("secret-token-3"));

        KeyringThatMayNotDelete lockedKeyring(user.keyring);
        lockedKeyring.refuseDeletion = true;
        AuthTokenStorage signingOut(lockedKeyring, user.tokenFile, user.settings, user.localStorage);
        // The sign-out still reports its end although the keyring refused the delete.
        cleared(signingOut);
        QCOMPARE(readBack(user.keyring), QStringLiteral("secret-token-3")); // still there

        // The next start: no sign-in with the token left behind, and the
        // keyring, unlocked now, is asked again to delete it.
        lockedKeyring.refuseDeletion = false;
        // A new storage object over the same stores plays the restart: only what the stores hold
        // carries over.
        AuthTokenStorage nextStart(lockedKeyring, user.tokenFile, user.settings, user.localStorage);
        QCOMPARE(loaded(nextStart), std::nullopt);
        QCOMPARE(readBack(user.keyring), QString());
        // The mark under this key is gone once the keyring has deleted the token.
        QCOMPARE(user.localStorage.value(AuthTokenStorage::signedOutKey), std::nullopt);

        // A new sign-in works as ever.
        saved(nextStart, QStringLiteral("secret-token-4"));
        QCOMPARE(loaded(nextStart), std::optional<QString>(QStringLiteral("secret-token-4")));
    }

    void screensSeeTheTokenOnceLoadedAndEverySignOut()
    {
        UserStores user;
        saved(user.storage, QStringLiteral("secret-token-5"));
        SignedInToken tokens(user.storage);
        // Attached before the load, so that the later count would also include a signal sent by
        // loading.
        QSignalSpy left(&tokens, &SignedInToken::accountLeft);
        tokens.loadAuthToken();
        QTRY_VERIFY_WITH_TIMEOUT(tokens.loaded(), answerTimeoutMs);
        QCOMPARE(tokens.authToken(), QStringLiteral("secret-token-5"));

        tokens.saveAuthToken(QStringLiteral("secret-token-6")); // another account signs in over it
        tokens.clearAuthToken();
        // The token is gone at once, without waiting for the stores to finish.
        QCOMPARE(tokens.authToken(), QString());
        // One signal when token 6 replaces token 5, one when token 6 is signed out; each carries
        // the token that was left.
        QCOMPARE(left.size(), 2);
        QCOMPARE(left.at(0).first().toString(), QStringLiteral("secret-token-5"));
        QCOMPARE(left.at(1).first().toString(), QStringLiteral("secret-token-6"));
        // The stores finish the sign-out later, so this check has to wait where those above do
        // not.
        QTRY_COMPARE_WITH_TIMEOUT(
            user.localStorage.value(AuthTokenStorage::signedOutKey), std::nullopt, answerTimeoutMs);
    }
};

QTEST_GUILESS_MAIN(TokenStorageTest)
#include "tst_tokenstorage.moc"
