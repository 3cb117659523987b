/*
 * Checks the pure functions that turn the portal's JSON into what the client shows or sends:
 * defaults for a session, the preselected resume and document, and the length of a finished
 * session. Each slot ending in _data fills a table, and Qt Test runs the slot of the same name
 * once per row. QFETCH finds the columns by name and type, so both must agree between the two
 * slots.
 */
#include "client/api/PortalRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace lumivale;

namespace {

// Malformed JSON, or JSON that is not an object, gives an empty object without an error, so a
// typing mistake in a row behaves like "{}".
QJsonObject object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// The same holds here: text that is not an array reads as an empty list.
QJsonArray array(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).array();
}

} // namespace

class PortalRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void listDefaultsFallBackFieldByField_data()
    {
        QTest::addColumn<QByteArray>("session");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");

        QTest::newRow("title from company")
            << QByteArray(R"({"company_name":"Acme"})") << "title" << QVariant("Acme");
        QTest::newRow("empty title counts as absent")
            << QByteArray(R"({"title":"","company_name":"Acme"})") << "title" << QVariant("Acme");
        // Title and company stand in for each other, so a session with either one has both.
        QTest::newRow("company from title")
            << QByteArray(R"({"title":"Loop"})") << "company_name" << QVariant("Loop");
        QTest::newRow("description from snippet")
            << QByteArray(R"({"transcript_snippet":"hello"})") << "job_description" << QVariant("hello");
        // A stored false has to be told apart from a missing value, whose default is true.
        QTest::newRow("save_transcript false stays false")
            << QByteArray(R"({"save_transcript":false})") << "save_transcript" << QVariant(false);
        QTest::newRow("save_transcript absent is true")
            << QByteArray("{}") << "save_transcript" << QVariant(true);
        QTest::newRow("duration absent is 0") << QByteArray("{}") << "duration_seconds" << QVariant(0.0);
        QTest::newRow("created_at absent is now")
            << QByteArray("{}") << "created_at" << QVariant("2026-01-02T03:04:05.000Z");
        QTest::newRow("other portal fields kept")
            << QByteArray(R"({"model":"chatgpt"})") << "model" << QVariant("chatgpt");
    }

    void listDefaultsFallBackFieldByField()
    {
        QFETCH(QByteArray, session);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        // The current time is passed in, so the row without created_at can expect an exact text:
        // UTC, with milliseconds and a final Z.
        const QDateTime now(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
        QCOMPARE(PortalRecords::sessionWithDefaults(object(session), now).value(field), expected);
    }

    void preselection_data()
    {
        QTest::addColumn<QByteArray>("records");
        QTest::addColumn<QString>("resume");
        QTest::addColumn<QString>("document");

        // The two rules differ: the resume is the first active record, r2, while the document is
        // the first record whether active or not, r1.
        QTest::newRow("first active resume") << QByteArray(
            R"([{"id":"r1","is_active":false},{"id":"r2","is_active":true},{"id":"r3","is_active":true}])")
                                             << "r2"
                                             << "r1";
        QTest::newRow("none active: the first") << QByteArray(R"([{"id":"r1"},{"id":"r2"}])") << "r1"
                                                << "r1";
        // With nothing to choose from, both give an empty id.
        QTest::newRow("empty list") << QByteArray("[]") << ""
                                    << "";
    }

    void preselection()
    {
        QFETCH(QByteArray, records);
        QFETCH(QString, resume);
        QFETCH(QString, document);
        QCOMPARE(PortalRecords::preselectedResumeId(array(records)), resume);
        QCOMPARE(PortalRecords::preselectedDocumentId(array(records)), document);
    }

    void durationIsRoundedAndAtLeastOneSecond_data()
    {
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<int>("seconds");
        // The values are wrapped in qint64 because Qt Test requires the data to have exactly the
        // column's type.
        QTest::newRow("0 ms") << qint64(0) << 1;
        // 0.4 s rounds to 0 and is lifted to the minimum of 1.
        QTest::newRow("400 ms") << qint64(400) << 1;
        QTest::newRow("1499 ms") << qint64(1499) << 1;
        // Halves round up: 1.5 s becomes 2, while 1.499 s above stays 1.
        QTest::newRow("1500 ms") << qint64(1500) << 2;
        QTest::newRow("an hour") << qint64(3600400) << 3600;
    }

    void durationIsRoundedAndAtLeastOneSecond()
    {
        QFETCH(qint64, elapsedMs);
        QFETCH(int, seconds);
        QCOMPARE(PortalRecords::completionDurationSeconds(elapsedMs), seconds);
    }
};

QTEST_GUILESS_MAIN(PortalRecordsTest)
#include "tst_portalrecords.moc"
