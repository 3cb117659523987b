// The server's start-up settings: where each value comes from, and the token
// signing key that is never built in.

#include "server/config/ServerConfig.h"
#include "server/config/SigningKey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace lumivale;
using namespace lumivale::server;

// Checks how start-up settings are resolved and how the token signing key is obtained. The parsing
// tests hand parseServerConfig an argument list and a made-up environment, then compare the
// resulting fields or expect a refusal. The key tests skip parsing: they fill in a ServerConfig by
// hand and pass it to SigningKey::load, watching both the returned bytes and what is left on disk.
// Key files live in a temporary directory owned by each test, so no state passes from one test to
// another.
class ServerConfigTest : public QObject {
    Q_OBJECT

    static QProcessEnvironment environment(const QStringList &pairs)
    {
        // Starts empty rather than from the system environment, so variables set on the machine
        // running the tests cannot change a result.
        QProcessEnvironment env;
        // Only the first '=' separates name from value: section('=', 1) keeps the rest, so "A=b=c"
        // would give A the value "b=c".
        for (const QString &pair : pairs)
            env.insert(pair.section('=', 0, 0), pair.section('=', 1));
        return env;
    }

private slots:
    // Qt Test pairs this with the test of the same name without "_data" and runs that test once
    // per row, so the two must be renamed together.
    void settingsComeFromOptionsThenEnvironmentThenDefaults_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<QString>("listen");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("database");

        // The database path follows the --data-dir of /d that the test passes for every row.
        QTest::newRow("defaults") << QStringList() << QStringList() << "127.0.0.1" << 8787
                                  << "/d/lumivale.sqlite";
        QTest::newRow("environment") << QStringList()
                                     << QStringList { "LUMIVALE_PORT=9000", "LUMIVALE_LISTEN=0.0.0.0",
                                            "LUMIVALE_DATABASE_URL=postgresql://u@h:5/db" }
                                     << "0.0.0.0" << 9000 << "postgresql://u@h:5/db";
        // LUMIVALE_LISTEN is left out here, so the address falls back to its default while port
        // and database come from options: each setting is resolved on its own.
        QTest::newRow("option beats environment")
            << QStringList { "--port", "9100", "--database", "/tmp/x.sqlite" }
            << QStringList { "LUMIVALE_PORT=9000", "LUMIVALE_DATABASE_URL=postgresql://u@h/db" }
            << "127.0.0.1" << 9100 << "/tmp/x.sqlite";
    }

    void settingsComeFromOptionsThenEnvironmentThenDefaults()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, env);
        QFETCH(QString, listen);
        QFETCH(int, port);
        QFETCH(QString, database);
        const auto config = parseServerConfig(
            QStringList { "lumivale-server", "--data-dir", "/d" } + args, environment(env));
        QVERIFY2(config, qPrintable(config.error()));
        QCOMPARE(config->listenAddress.toString(), listen);
        QCOMPARE(int(config->port), port);
        QCOMPARE(config->database, database);
        // No row names a key file, so the path is expected under the data directory whichever
        // source supplied the other settings.
        QCOMPARE(config->jwtKeyFile, "/d/jwt-signing.key");
    }

    void badSettingsAreRefused_data()
    {
        // Ports are 16 bits wide, so 70000 is above the limit of 65535. In the proxy row the first
        // entry is valid, which shows that one bad entry refuses the whole list.
        QTest::addColumn<QStringList>("args");
        QTest::newRow("port out of range") << QStringList { "--port", "70000" };
        QTest::newRow("listen not an address") << QStringList { "--listen", "localhost:80" };
        QTest::newRow("proxy not an address") << QStringList { "--trusted-proxy", "10.0.0.1,balancer" };
        QTest::newRow("certificate without key") << QStringList { "--tls-cert", "/c.pem" };
        QTest::newRow("unreadable key file") << QStringList { "--llm-api-key-file", "/nonexistent/key" };
        QTest::newRow("unknown option") << QStringList { "--jwt-secret", "inline" };
        // Refused at start rather than failing on every connection attempt.
        QTest::newRow("stream address not a socket")
            << QStringList { "--stt-stream-url", "https://api.openai.com/v1/realtime" };
    }

    void badSettingsAreRefused()
    {
        QFETCH(QStringList, args);
        QVERIFY(!parseServerConfig(QStringList { "lumivale-server" } + args, {}));
    }

    void trustedProxiesComeFromOptionOrEnvironment()
    {
        // The space after the comma must not spoil the second address, and IPv4 and IPv6 may be
        // mixed in one list.
        const auto fromOption
            = parseServerConfig({ "lumivale-server", "--trusted-proxy", "10.0.0.1, ::1" }, {});
        QVERIFY2(fromOption, qPrintable(fromOption.error()));
        QCOMPARE(fromOption->trustedProxies,
            (QList<QHostAddress> { QHostAddress("10.0.0.1"), QHostAddress("::1") }));

        const auto fromEnvironment
            = parseServerConfig({ "lumivale-server" }, environment({ "LUMIVALE_TRUSTED_PROXY=192.168.1.2" }));
        QVERIFY2(fromEnvironment, qPrintable(fromEnvironment.error()));
        QCOMPARE(fromEnvironment->trustedProxies, QList<QHostAddress> { QHostAddress("192.168.1.2") });
    }

    void providerKeysComeFromFilesOrEnvironment()
    {
        QTemporaryDir dir;
        QFile keyFile(dir.filePath("llm.key"));
        QVERIFY(keyFile.open(QIODevice::WriteOnly));
        keyFile.write("sk-from-file\n");
        // Closing flushes the buffered write, so the parser finds the whole key when it opens the
        // file by name.
        keyFile.close();
        // The LLM key is given twice and the file must win over the environment. Its trailing
        // newline must be dropped, or the comparison below fails.
        const auto config = parseServerConfig({ "lumivale-server", "--llm-api-key-file", keyFile.fileName(),
                                                  "--llm-base-url", "http://127.0.0.1:11434/v1" },
            environment({ "LUMIVALE_STT_API_KEY=sk-stt", "LUMIVALE_LLM_API_KEY=sk-env" }));
        QVERIFY(config);
        QCOMPARE(config->providers.llmApiKey, "sk-from-file");
        QCOMPARE(config->providers.sttApiKey, "sk-stt");
        QCOMPARE(config->providers.llmBaseUrl, QUrl("http://127.0.0.1:11434/v1"));
    }

    void signingKeyIsMadeOnceForItsOwnerOnly()
    {
        QTemporaryDir dir;
        ServerConfig config;
        // The "keys" subdirectory does not exist yet, so load has to create it as well as the
        // file.
        config.jwtKeyFile = dir.filePath("keys/jwt-signing.key");
        const auto first = SigningKey::load(config);
        QVERIFY2(first, qPrintable(first.error()));
        QVERIFY(first->size() >= SigningKey::MinimumBytes);
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
            | QFileDevice::ExeOther;
        // Masking with the group and other bits leaves zero only if none of them is set.
        QCOMPARE(QFile::permissions(config.jwtKeyFile) & others, QFileDevice::Permissions());
        QVERIFY(QFile::permissions(config.jwtKeyFile) & QFileDevice::ReadOwner);
        const auto again = SigningKey::load(config);
        QVERIFY(again);
        QCOMPARE(*again, *first); // tokens survive a restart

        ServerConfig other;
        other.jwtKeyFile = dir.filePath("other.key");
        // A second path must give a different key, which would fail if the key were a built-in
        // constant.
        QVERIFY(*SigningKey::load(other) != *first);
    }

    void namedSigningKeyFileIsMadeOrMustBeReadable()
    {
        QTemporaryDir dir;
        ServerConfig config;
        config.jwtKeyFile = dir.filePath("named.key");
        config.jwtKeyFileGiven = true;
        // Forty bytes is long enough to be accepted, as the end of this test shows, so length is
        // not why it is passed over at first.
        config.jwtSecret = QByteArray(40, 'e');
        // Named but missing: made, for its owner only, and the environment's key is not used.
        const auto made = SigningKey::load(config);
        QVERIFY(made && *made != QByteArray(40, 'e'));
        QCOMPARE(QFile::permissions(config.jwtKeyFile)
                & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
            QFileDevice::Permissions());
        // The second load must read back the file made by the first, not make another key.
        QCOMPARE(*SigningKey::load(config), *made);

        // Named, present, unreadable: refused, never replaced by another key.
        config.jwtKeyFile = dir.filePath("unreadable.key");
        // A directory stands in for an unreadable file because opening it as a file fails even for
        // root, whom permission bits would not stop.
        QVERIFY(QDir().mkdir(config.jwtKeyFile));
        QVERIFY(!SigningKey::load(config));
        QVERIFY(QFileInfo(config.jwtKeyFile).isDir());

        // The path is still the directory, but it no longer counts as named by the operator, so
        // jwtSecret is used instead of load failing on the path.
        config.jwtKeyFileGiven = false;
        QCOMPARE(*SigningKey::load(config), QByteArray(40, 'e'));
        // Nine bytes are refused where forty were accepted, so a short secret gives an error
        // rather than a weak key.
        config.jwtSecret = "too short";
        QVERIFY(!SigningKey::load(config));
    }
};

// Runs without a GUI application, so no display is needed. The moc include below is required
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ServerConfigTest)
#include "tst_serverconfig.moc"
