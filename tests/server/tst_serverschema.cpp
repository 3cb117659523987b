// Schema versions: each applied once, in its own transaction, on SQLite and
// on PostgreSQL (a fresh database on $LUMIVALE_TEST_PG_URL).

#include "server/store/Database.h"
#include "server/store/RecordStamps.h"
#include "server/store/SchemaMigrator.h"
#include "tests/support/PostgresTestDatabase.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace lumivale;
using namespace lumivale::server;
using namespace lumivale::test;

// Runs the migrator against a real database for each data row. Qt Test calls init() before a row
// and cleanup() after it, so a test finds m_db open on an empty database and has to migrate it
// itself. The helpers read the result back through plain SQL on the same connection.
class ServerSchemaTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared before m_db because members are destroyed in reverse order: the connection goes
    // before the object that supplied its URL.
    std::unique_ptr<PostgresTestDatabase> m_pg;
    std::unique_ptr<Database> m_db;

    // Existence is judged by whether a count over the table runs, so an empty table still counts
    // as present. The name is pasted into the SQL unquoted; pass only plain literals.
    static bool tableExists(Database &db, const QString &table)
    {
        QSqlQuery q(db.connection());
        return q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
    }

    // A failed query gives -1, which can never equal a list's size in the comparisons below.
    static int versionRows(Database &db)
    {
        QSqlQuery q(db.connection());
        return q.exec("SELECT COUNT(*) FROM schema_version") && q.next() ? q.value(0).toInt() : -1;
    }

    // A test whose _data function calls this runs once per backend. One without it has no data
    // tag, and init() then gives it SQLite.
    static void addBackendRows()
    {
        QTest::addColumn<QString>("backend"); // read by init() through the row's name
        QTest::newRow("sqlite") << "sqlite";
        QTest::newRow("postgres") << "postgres";
    }

private slots:
    // A fresh empty database of the row's kind for every test row.
    void init()
    {
        // The directory outlives the single rows, so the number keeps a later row from opening an
        // earlier row's file. PostgreSQL rows use up a number too.
        static int counter = 0;
        QString target = m_dir.filePath(QStringLiteral("schema-%1.sqlite").arg(++counter));
        if (QTest::currentDataTag() == QLatin1String("postgres")) {
            if (PostgresTestDatabase::serverUrl().isEmpty())
                QSKIP("LUMIVALE_TEST_PG_URL is not set (run under scripts/with-test-env.sh)");
            m_pg = std::make_unique<PostgresTestDatabase>();
            QVERIFY2(m_pg->isReady(), qPrintable(m_pg->error()));
            target = m_pg->url();
        }
        m_db = std::make_unique<Database>();
        QVERIFY(m_db->open(target));
    }

    void cleanup()
    {
        // The connection closes first, then its PostgreSQL database object goes. Resetting an
        // empty pointer does nothing, so SQLite rows and skipped rows pass through here as well.
        m_db.reset();
        m_pg.reset();
    }

    void appliesEachVersionOnce_data() { addBackendRows(); }
    // A thousand calls in a tight loop put many stamps in one millisecond, and each must still
    // compare greater as text than the one before.
    void rowStampsKeepTheOrderOfWritingWithinAMillisecond()
    {
        QString previous = recordStamp();
        for (int i = 0; i < 1000; ++i) {
            const QString stamp = recordStamp();
            QVERIFY2(stamp > previous, qPrintable(stamp + " after " + previous));
            previous = stamp;
        }
        QVERIFY(QDateTime::fromString(previous, Qt::ISODateWithMs).isValid());
    }

    void appliesEachVersionOnce()
    {
        Database &db = *m_db;
        SchemaMigrator migrator(db);
        QCOMPARE(migrator.currentVersion(), 0);

        // Version by version, the way an older server's database grows.
        const QList<SchemaStep> &all = serverSchema();
        QVERIFY(migrator.migrate(all.mid(0, 1)));
        QCOMPARE(migrator.currentVersion(), 1);
        // Written under version 1 alone, this row shows at the end that later versions keep
        // existing data.
        QSqlQuery insert(db.connection());
        QVERIFY(insert.exec("INSERT INTO users (id, email, password_hash, created_at) "
                            "VALUES ('u1', 'kept@example.org', '$argon2id$x', '2026-01-01T00:00:00Z')"));
        QVERIFY(!tableExists(db, "web_logins"));

        QVERIFY(migrator.migrate(all));
        QCOMPARE(migrator.currentVersion(), all.last().version);
        // One row is expected per step, so a step recorded twice would show here even if the
        // version number were right.
        QCOMPARE(versionRows(db), all.size());
        QVERIFY(tableExists(db, "web_logins"));
        QVERIFY(tableExists(db, "idempotency_keys"));

        // Again, as a second server starting on the same database would.
        QVERIFY(migrator.migrate(all));
        QCOMPARE(versionRows(db), all.size());
        QSqlQuery kept(db.connection());
        QVERIFY(kept.exec("SELECT email FROM users WHERE id = 'u1'") && kept.next());
        QCOMPARE(kept.value(0).toString(), "kept@example.org");
    }

    void failedVersionLeavesNothingBehind_data() { addBackendRows(); }
    void failedVersionLeavesNothingBehind()
    {
        Database &db = *m_db;
        SchemaMigrator migrator(db);
        QList<SchemaStep> steps = serverSchema();
        const int broken = steps.last().version + 1;
        // The first statement is valid and the second lacks its closing parenthesis, so the step
        // fails halfway. Only a rollback can make half_done disappear again.
        steps.append({ broken,
            { "CREATE TABLE half_done (id TEXT PRIMARY KEY)", "CREATE TABLE oops (id TEXT PRIMARY KEY" } });
        steps.append({ broken + 1, { "CREATE TABLE never_reached (id TEXT)" } });

        const Status result = migrator.migrate(steps);
        QVERIFY(!result);
        QVERIFY2(result.error().contains(QString::number(broken)), qPrintable(result.error()));
        // Steps before the broken one stay: if the last good version were 7, the broken one would
        // be 8 and the database would remain at 7.
        QCOMPARE(migrator.currentVersion(), broken - 1);
        QVERIFY(!tableExists(db, "half_done"));
        QVERIFY(!tableExists(db, "never_reached"));
        QVERIFY(tableExists(db, "sessions"));
    }
};

QTEST_GUILESS_MAIN(ServerSchemaTest)
#include "tst_serverschema.moc"
