// The sign-in throttle on a real SQLite database, with a clock the test
// moves: what a success forgets, how old failures drop out, and how a
// browser that signed in before is kept apart from strangers' guesses.

#include "server/store/Database.h"
#include "server/store/LoginThrottle.h"
#include "server/store/SchemaMigrator.h"

#include <QTemporaryDir>
#include <QTest>

using namespace lumivale::server;

class LoginThrottleTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    Database m_db;
    qint64 m_now = 1'700'000'000;
    std::unique_ptr<LoginThrottle> m_throttle;

    void fail(const SignInAttempt &attempt, int times)
    {
        for (int i = 0; i < times; ++i) {
            m_throttle->recordFailure(attempt);
            m_now += 1;
        }
    }

private slots:
    void init()
    {
        m_db.close();
        QVERIFY(m_db.open(m_dir.filePath(QStringLiteral("throttle-%1.sqlite").arg(m_now))));
        QVERIFY(SchemaMigrator(m_db).migrate(serverSchema()));
        m_throttle = std::make_unique<LoginThrottle>(m_db, 2, [this] { return m_now; });
    }

    // Signing in to one's own account does not wipe the address's record
    // of guesses at other accounts (password spraying).
    void successForgetsOnlyItsOwnAccountFromItsAddress()
    {
        const QString sprayer = QStringLiteral("203.0.113.7");
        for (int i = 0; i < LoginThrottle::FreeAddressAttempts + 2; ++i)
            fail({ QStringLiteral("victim%1@example.org").arg(i), sprayer, {} }, 1);
        const SignInAttempt own { QStringLiteral("me@example.org"), sprayer, {} };
        fail(own, 1);
        m_throttle->recordSuccess(own);
        QVERIFY(m_throttle->waitSeconds({ QStringLiteral("next@example.org"), sprayer, {} }) > 0);

        // The account's failures from elsewhere stay too.
        const SignInAttempt elsewhere { QStringLiteral("shared@example.org"), QStringLiteral("198.51.100.1"),
            {} };
        fail(elsewhere, LoginThrottle::FreeAccountAttempts + 1);
        m_throttle->recordSuccess({ elsewhere.account, QStringLiteral("198.51.100.2"), {} });
        QVERIFY(m_throttle->waitSeconds(elsewhere) > 0);
        m_throttle->recordSuccess(elsewhere);
        QCOMPARE(m_throttle->waitSeconds(elsewhere), 0);
    }

    // One guess now and then cannot keep an account locked for ever.
    void failuresDropOutOfTheWindow()
    {
        const SignInAttempt guess { QStringLiteral("victim@example.org"), QStringLiteral("203.0.113.9"), {} };
        qint64 longestWait = 0;
        for (int i = 0; i < 12; ++i) {
            m_throttle->recordFailure(guess);
            longestWait = std::max(longestWait, m_throttle->waitSeconds(guess));
            m_now += 15 * 60;
        }
        QVERIFY2(longestWait <= 8, qPrintable(QString::number(longestWait)));
        m_now += LoginThrottle::WindowSeconds;
        QCOMPARE(m_throttle->waitSeconds(guess), 0);
    }

    // A browser that signed in to the account before is judged by its own
    // failures, not by strangers' guesses at the same account.
    void rememberedBrowserIsNotLockedOutByOthers()
    {
        const QString account = QStringLiteral("owner@example.org");
        fail({ account, QStringLiteral("203.0.113.10"), {} }, LoginThrottle::FreeAccountAttempts + 3);
        const SignInAttempt owner { account, QStringLiteral("192.0.2.5"),
            QStringLiteral("device-of-the-owner") };
        QVERIFY(m_throttle->waitSeconds({ account, owner.address, {} }) > 0);
        QCOMPARE(m_throttle->waitSeconds(owner), 0);
        fail(owner, LoginThrottle::FreeAccountAttempts + 1);
        QVERIFY(m_throttle->waitSeconds(owner) > 0);
    }

    void accountCreationIsLimitedPerAddress()
    {
        const QString address = QStringLiteral("203.0.113.20");
        m_throttle->recordCreation(address);
        QCOMPARE(m_throttle->creationWaitSeconds(address), 0);
        m_throttle->recordCreation(address);
        QVERIFY(m_throttle->creationWaitSeconds(address) > 0);
        QCOMPARE(m_throttle->creationWaitSeconds(QStringLiteral("203.0.113.21")), 0);
        m_now += LoginThrottle::WindowSeconds + 1;
        QCOMPARE(m_throttle->creationWaitSeconds(address), 0);
    }
};

QTEST_GUILESS_MAIN(LoginThrottleTest)
#include "tst_loginthrottle.moc"
