/*
 * Checks where the client takes its service addresses from, and to which of them it may send the
 * bearer token. An address is looked for in the command line, then the environment, then the
 * settings, and last comes a built-in local one. Arguments, environment and settings are all
 * passed to resolve(), so the cases do not depend on the machine they run on. The token check is
 * separate: it takes a URL, answers yes or no, and logs each refusal.
 */
#include "client/config/ServiceAddresses.h"
#include "client/net/BearerTransport.h"
#include "core/JsonFileStore.h"
#include "tests/support/LogCapture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace lumivale;

class ServiceAddressesTest : public QObject {
    Q_OBJECT

private slots:
    void firstSourceThatNamesAnAddressWins_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("environment");
        // An empty value here means the key is not written to the settings at all.
        QTest::addColumn<QString>("settingsValue");
        QTest::addColumn<QString>("apiBaseUrl");

        const QString fromSettings = QStringLiteral("https://settings.example");
        QTest::newRow("nothing given: local server")
            << QStringList() << QStringList() << QString() << "http://127.0.0.1:8787";
        QTest::newRow("settings") << QStringList() << QStringList() << fromSettings << fromSettings;
        // The slash at the end of the configured address is dropped, so paths can be appended
        // without doubling it.
        QTest::newRow("environment over settings")
            << QStringList() << QStringList { "LUMIVALE_API_BASE_URL=https://env.example/" } << fromSettings
            << "https://env.example";
        QTest::newRow("option over environment")
            << QStringList { "--api-base-url=https://cli.example" }
            << QStringList { "LUMIVALE_API_BASE_URL=https://env.example" } << fromSettings
            << "https://cli.example";
        // The option is accepted both as "--name=value" and as a name followed by its value.
        QTest::newRow("option as two arguments") << QStringList { "--api-base-url", "https://cli.example" }
                                                 << QStringList() << QString() << "https://cli.example";
        // A variable that is set but empty does not hide the settings below it.
        QTest::newRow("empty environment value is no address")
            << QStringList() << QStringList { "LUMIVALE_API_BASE_URL=" } << fromSettings << fromSettings;
    }

    // Each step adds a stronger source on top of the earlier ones, so by the last call the option
    // wins over both a settings value and an environment value.
    void demoVideoAddressIsConfiguredLikeTheOthers()
    {
        QTemporaryDir dir;
        JsonFileStore settings(dir.filePath(QStringLiteral("settings.dat")));
        // Starts out empty; it is not a copy of the environment the test runs in.
        QProcessEnvironment env;
        QCOMPARE(ServiceAddresses::resolve({ "lumivale-desktop" }, env, settings).demoVideoUrl,
            QUrl("http://127.0.0.1:8787/demo"));
        // There is no save() here: resolve() is given this very object and sees the new value in
        // it.
        settings.set(QStringLiteral("demo_video_url"), QStringLiteral("https://video.example/watch?v=abc"));
        QCOMPARE(ServiceAddresses::resolve({ "lumivale-desktop" }, env, settings).demoVideoUrl,
            QUrl("https://video.example/watch?v=abc"));
        env.insert(QStringLiteral("LUMIVALE_DEMO_VIDEO_URL"), QStringLiteral("https://env.example/demo"));
        QCOMPARE(ServiceAddresses::resolve(
                     { "lumivale-desktop", "--demo-video-url=https://cli.example/demo" }, env, settings)
                     .demoVideoUrl,
            QUrl("https://cli.example/demo"));
    }

    void firstSourceThatNamesAnAddressWins()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, environment);
        QFETCH(QString, settingsValue);
        QFETCH(QString, apiBaseUrl);

        QTemporaryDir dir;
        JsonFileStore settings(dir.filePath(QStringLiteral("settings.dat")));
        if (!settingsValue.isEmpty())
            settings.set(QStringLiteral("api_base_url"), settingsValue);
        QProcessEnvironment env;
        // The name is the part before the first "=", the value everything after it, so a value
        // that itself contains "=" stays whole.
        for (const QString &variable : environment)
            env.insert(variable.section('=', 0, 0), variable.section('=', 1));

        // The first argument is the program's name, as in a real command line.
        const ServiceAddresses addresses
            = ServiceAddresses::resolve(QStringList { "lumivale-desktop" } + arguments, env, settings);
        QCOMPARE(addresses.apiBaseUrl, QUrl(apiBaseUrl));
        // The others keep their own defaults.
        QCOMPARE(addresses.wsUrl, QUrl("ws://127.0.0.1:8787/ws"));
        QCOMPARE(addresses.webAuthUrl(), QUrl("http://127.0.0.1:8787/auth/desktop-auth"));
    }

    // https and wss may go to any host, http and ws only to this machine, and other schemes
    // nowhere.
    void bearerTokenTravelsOnlyEncryptedOrToThisMachine_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << QUrl("https://portal.example/api/sessions") << true;
        QTest::newRow("wss") << QUrl("wss://api.example/ws?token=x") << true;
        QTest::newRow("http loopback") << QUrl("http://127.0.0.1:8787/api/sessions") << true;
        QTest::newRow("http other loopback address") << QUrl("http://127.0.0.2/api") << true;
        QTest::newRow("http ipv6 loopback") << QUrl("http://[::1]:8787/api") << true;
        QTest::newRow("ws localhost") << QUrl("ws://localhost:8787/ws") << true;
        QTest::newRow("http remote") << QUrl("http://portal.example/api/sessions") << false;
        QTest::newRow("ws remote") << QUrl("ws://api.example/ws") << false;
        // Only the start of this name looks like a loopback address. The host has to be judged as
        // a whole, not by its prefix.
        QTest::newRow("http host named like loopback") << QUrl("http://127.0.0.1.evil.example/api") << false;
        // A private address is still another machine, and the token would cross the network in
        // clear text.
        QTest::newRow("http private network") << QUrl("http://192.168.1.10/api") << false;
        QTest::newRow("ftp") << QUrl("ftp://127.0.0.1/") << false;
    }

    void bearerTokenTravelsOnlyEncryptedOrToThisMachine()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, allowed);
        LogCapture log;
        QCOMPARE(bool(checkBearerTransport(url)), allowed);
        // Every refusal leaves a log line, and an allowed address leaves none.
        QCOMPARE(log.mentions(QStringLiteral("[Lumivale] Refused to send the bearer token")), !allowed);
    }

    // Socket addresses carry the token in their query, so the log may show the address only up to
    // the "?".
    void refusalLogHidesTheQuery()
    {
        LogCapture log;
        QVERIFY(!checkBearerTransport(QUrl("ws://api.example/ws?token=secret-token&session_id=1")));
        QVERIFY(log.mentions(QStringLiteral("ws://api.example/ws")));
        QVERIFY(!log.mentions(QStringLiteral("secret-token")));
    }
};

QTEST_GUILESS_MAIN(ServiceAddressesTest)
#include "tst_serviceaddresses.moc"
