// The story bank's retrieval and ownership, on SQLite and on PostgreSQL (a
// fresh database on $LUMIVALE_TEST_PG_URL), with fifty fixture stories.

#include "server/store/Database.h"
#include "server/store/SchemaMigrator.h"
#include "server/store/StoryRepository.h"
#include "tests/support/PostgresTestDatabase.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace lumivale;
using namespace lumivale::server;
using namespace lumivale::test;

namespace {

// The account that owns all the fixture stories. The other one starts with none, so whatever it
// finds was added by the test itself.
const QString Me = QStringLiteral("user-me");
const QString Other = QStringLiteral("user-other");

// Keeps the order of the rows, which lets the tests compare ranking and not just membership.
QStringList titles(const QList<StoryRow> &rows)
{
    QStringList list;
    for (const StoryRow &row : rows)
        list.append(row.title);
    return list;
}

} // namespace

// Tests the story repository on a database that init() builds anew for each data row: schema, two
// users, then the fixtures, all owned by the first user. The tests go through picked() and
// searched(), which reduce results to titles, or call the repository directly. Since nothing
// carries over between rows, a test may edit, merge or add stories freely.
class StoryBankTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // These three are declared in the order they depend on each other, so destruction runs from
    // the repository back to the database server's side.
    std::unique_ptr<PostgresTestDatabase> m_pg;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<StoryRepository> m_stories;
    // Filled on loading and not updated afterwards: a story that a test renames is still found
    // here under its fixture title.
    QHash<QString, QString> m_idByTitle; // the fixtures', all mine

    // The titles picked for a question, best first.
    QStringList picked(const QString &user, const QString &question) const
    {
        // At most three stories are asked for. An error becomes the only entry of the list, so a
        // failed comparison prints the reason.
        const auto rows = m_stories->relevant(user, question, 3);
        return rows ? titles(*rows) : QStringList { "failed: " + rows.error() };
    }

    QStringList searched(const QString &user, const QString &words) const
    {
        const auto rows = m_stories->list(user, words);
        return rows ? titles(*rows) : QStringList { "failed: " + rows.error() };
    }

    // Qt Test needs a column before it accepts rows, but no test reads this one. The row's name
    // alone selects the backend.
    static void addBackendRows()
    {
        QTest::addColumn<QString>("unused");
        QTest::newRow("sqlite") << QString();
        QTest::newRow("postgres") << QString();
    }

    // Each row's database, chosen by the tag's first word.
    bool openFor(const QString &tag)
    {
        // Counts across all rows, so that each SQLite row gets a file of its own in the shared
        // directory.
        static int counter = 0;
        QString target = m_dir.filePath(QStringLiteral("stories-%1.sqlite").arg(++counter));
        // Only the start is compared, because tags can go on after the backend, as in "postgres:
        // Checkout outage".
        if (tag.startsWith(QLatin1String("postgres"))) {
            // The only case that returns false, which init() turns into a skip. Other setup
            // problems end the program through qFatal, since no later row could be relied on.
            if (PostgresTestDatabase::serverUrl().isEmpty())
                return false;
            m_pg = std::make_unique<PostgresTestDatabase>();
            if (!m_pg->isReady())
                qFatal("%s", qPrintable(m_pg->error()));
            target = m_pg->url();
        }
        m_db = std::make_unique<Database>();
        if (!m_db->open(target) || !SchemaMigrator(*m_db).migrate(serverSchema()))
            qFatal("cannot prepare the database");
        // Both accounts must exist before the stories, which are stored under a user id.
        QSqlQuery users(m_db->connection());
        for (const QString &id : { Me, Other }) {
            users.prepare(
                "INSERT INTO users (id, email, password_hash, created_at) VALUES (?, ?, 'x', 'now')");
            users.addBindValue(id);
            users.addBindValue(id + "@example.org");
            if (!users.exec())
                qFatal("cannot add a user");
        }
        m_stories = std::make_unique<StoryRepository>(*m_db);
        // The path is a macro set by the build and must expand to a string literal.
        QFile file(QStringLiteral(LUMIVALE_STORY_FIXTURES));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("no story fixtures");
        // Ids from the previous row belong to a database that is no longer in use.
        m_idByTitle.clear();
        for (const QJsonValue &value : QJsonDocument::fromJson(file.readAll()).array()) {
            const QJsonObject o = value.toObject();
            StoryRow row;
            row.title = o.value("title").toString();
            row.question = o.value("question").toString();
            row.answer = o.value("answer").toString();
            // Above the limit of 7.0 that the weak-question test passes, so no fixture turns up in
            // its result.
            row.score = 7.5;
            const auto id = m_stories->add(Me, row);
            if (!id)
                qFatal("%s", qPrintable(id.error()));
            m_idByTitle.insert(row.title, *id);
        }
        return true;
    }

private slots:
    void init()
    {
        if (!openFor(QString::fromLatin1(QTest::currentDataTag())))
            QSKIP("LUMIVALE_TEST_PG_URL is not set (run under scripts/with-test-env.sh)");
    }

    void cleanup()
    {
        // The reverse of the order in openFor(): the repository works on the database object and
        // must go before it.
        m_stories.reset();
        m_db.reset();
        m_pg.reset();
    }

    // Questions are phrased as an interviewer might put them, not as the titles read: inflected
    // words, filler and one all in capitals. Each is run on both backends, so SQLite and
    // PostgreSQL have to agree on the best story.
    void picksTheStoryTheQuestionIsAbout_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("expected");
        const QList<QPair<QString, QString>> cases = {
            { "Can you walk me through migrating a billing platform you were responsible for?",
                "Billing migration" },
            { "Have you ever had to track down a memory leak?", "Memory leak in workers" },
            { "What happened when checkout went down during peak traffic?", "Checkout outage" },
            { "What did you do when an AWS key leaked?", "Security breach response" },
            { "How would you reduce the p99 latency of search?", "Search latency" },
            { "Tell me about a time you sharded a Postgres database.", "Database sharding" },
            { "How do you make CI tests less flaky?", "Test flakiness" },
            { "Have you mentored junior engineers?", "Mentoring a junior" },
            { "What is your experience with Kafka and streaming?", "Batch to streaming" },
            { "Have you worked on GDPR and deleting personal data?", "GDPR deletion" },
            { "Did you ever integrate payment gateways like Stripe?", "Payment gateway integration" },
            { "HOW DID YOU CUT THE CLOUD SPEND?", "Cost reduction cloud" },
        };
        for (const char *backend : { "sqlite", "postgres" }) {
            for (const auto &[question, expected] : cases)
                QTest::addRow("%s: %s", backend, qPrintable(expected)) << question << expected;
        }
    }

    // Only the first place is fixed. Up to two more stories may follow, and which ones is left
    // open.
    void picksTheStoryTheQuestionIsAbout()
    {
        QFETCH(QString, question);
        QFETCH(QString, expected);
        const QStringList best = picked(Me, question);
        QVERIFY2(!best.isEmpty(), "nothing picked");
        QCOMPARE(best.first(), expected);
        QVERIFY(best.size() <= 3);
    }

    void anotherAccountsStoriesAreNeverPicked_data() { addBackendRows(); }
    void anotherAccountsStoriesAreNeverPicked()
    {
        // The other account's story matches the question better than any of mine.
        StoryRow theirs;
        theirs.title = "Billing ledger migration";
        theirs.question = "Tell me about migrating billing";
        theirs.answer = "Billing billing migration ledger invoices billing cut over migrating";
        const auto theirId = m_stories->add(Other, theirs);
        QVERIFY(theirId);

        // The second question is the other account's title word for word, the strongest match
        // there could be if ownership were ignored.
        for (const QString &question : { QStringLiteral("billing ledger migration invoices"),
                 QStringLiteral("Billing ledger migration") }) {
            const QStringList mine = picked(Me, question);
            QVERIFY(!mine.contains(theirs.title));
            // value(0) gives an empty string for an empty list, so finding nothing fails the
            // comparison instead of reading out of range.
            QCOMPARE(mine.value(0), "Billing migration");
            QVERIFY(!searched(Me, question).contains(theirs.title));
        }
        // The reverse direction: my "Billing migration" fits these words exactly, yet the other
        // account gets only its own story.
        QCOMPARE(picked(Other, "billing migration"), QStringList { theirs.title });

        // Another account's id is as unknown as a made-up one.
        QVERIFY(!m_stories->findOwned(Me, *theirId));
        // The calls succeed and carry false, meaning that this user has no such story. The leading
        // * takes that answer out of the result.
        QCOMPARE(*m_stories->edit(Me, *theirId, { QString("taken"), {}, {} }), false);
        QCOMPARE(*m_stories->remove(Me, *theirId), false);
        // Tried both ways round, with the foreign story as the one to be absorbed and as the one
        // to absorb.
        QCOMPARE(*m_stories->merge(Me, m_idByTitle.value("Billing migration"), *theirId), false);
        QCOMPARE(*m_stories->merge(Other, *theirId, m_idByTitle.value("Billing migration")), false);
        QCOMPARE(m_stories->findOwned(Other, *theirId)->title, theirs.title);
        QVERIFY(m_stories->findOwned(Me, m_idByTitle.value("Billing migration")));
    }

    void aSwitchedOffStoryIsNeverUsed_data() { addBackendRows(); }
    void aSwitchedOffStoryIsNeverUsed()
    {
        const QString billing = m_idByTitle.value("Billing migration");
        // The fields are title, answer and use in live sessions. An empty one leaves the stored
        // value alone, which is why the title is still found below.
        QVERIFY(*m_stories->edit(Me, billing, { {}, {}, false }));
        QVERIFY(
            !picked(Me, "Tell me about the billing migration and its ledger").contains("Billing migration"));
        // Still the user's, listed and found by search.
        QVERIFY(searched(Me, "billing ledger").contains("Billing migration"));
        QCOMPARE(m_stories->findOwned(Me, billing)->useInLive, false);

        // Switching it back on must restore it to the picks, and to first place.
        QVERIFY(*m_stories->edit(Me, billing, { {}, {}, true }));
        QCOMPARE(picked(Me, "Tell me about the billing migration").value(0), "Billing migration");
    }

    void editsAndMergesAreSearchedByTheirNewText_data() { addBackendRows(); }
    void editsAndMergesAreSearchedByTheirNewText()
    {
        const QString rust = m_idByTitle.value("Rewrite in Rust");
        const QString embedded = m_idByTitle.value("Embedded firmware");
        // "Zeppelin" is a word that the expected result allows in no other story, so the exact
        // one-element list below proves that the new text is searched.
        QVERIFY(*m_stories->edit(
            Me, rust, { QString("Zeppelin rewrite"), QString("Rewrote the zeppelin telemetry."), {} }));
        QCOMPARE(picked(Me, "zeppelin"), QStringList { "Zeppelin rewrite" });
        // The words of this question are in neither the new title nor the new answer, so a hit
        // would mean that the old text is still being searched.
        QVERIFY(!picked(Me, "image resizing python").contains("Zeppelin rewrite"));

        // The first id survives and takes in the second story's answer; the second story is gone
        // afterwards.
        QVERIFY(*m_stories->merge(Me, rust, embedded));
        QVERIFY(!m_stories->findOwned(Me, embedded));
        const auto merged = m_stories->findOwned(Me, rust);
        QVERIFY(merged);
        QVERIFY(merged->answer.contains("zeppelin") && merged->answer.contains("thermostat"));
        // "Firmware" and "thermostat" came in with the absorbed story, so the merged text has to
        // be searchable under the surviving title.
        QCOMPARE(picked(Me, "thermostat firmware").value(0), "Zeppelin rewrite");
        // A story cannot be merged into itself: the second id is the one a merge removes.
        QCOMPARE(*m_stories->merge(Me, rust, rust), false);
    }

    void weakQuestionsCountTheLatestScore_data() { addBackendRows(); }
    void weakQuestionsCountTheLatestScore()
    {
        // The title is the first 20 characters of the question. A failing QVERIFY leaves only this
        // lambda, so the test itself would run on.
        auto practise = [this](const QString &question, const QString &answer, double score) {
            StoryRow row;
            row.title = question.left(20);
            row.question = question;
            row.answer = answer;
            row.score = score;
            QVERIFY(m_stories->addFromPractice(Me, row));
        };
        practise("Q weak", "first try", 3.0);
        // 4.0 alone would count as weak, but the later 9.0 is above 7.0 and takes the question off
        // the list.
        practise("Q improved", "first try", 4.0);
        practise("Q improved", "second try", 9.0);
        practise("Q middling", "only try", 5.5);
        // Scoring the same answer again updates its story rather than adding one.
        practise("Q middling", "only try", 5.0);
        const auto weak = m_stories->weakQuestions(Me, 7.0, 10);
        QVERIFY(weak);
        // The extra parentheses keep the macro from reading the comma between the two titles as a
        // separator between its arguments. "Q middling" stands at 5.0 by now, still under 7.0.
        QCOMPARE(*weak, (QStringList { "Q weak", "Q middling" }));
        const auto none = m_stories->weakQuestions(Other, 7.0, 10);
        QVERIFY(none && none->isEmpty());
        const auto all = m_stories->list(Me);
        QVERIFY(all);
        // Counted over the whole list, because weakQuestions() names a question once and would not
        // show whether the second scoring had added another story.
        QCOMPARE(std::count_if(all->cbegin(), all->cend(),
                     [](const StoryRow &row) { return row.question == "Q middling"; }),
            1);
    }
};

QTEST_GUILESS_MAIN(StoryBankTest)
#include "tst_storybank.moc"
