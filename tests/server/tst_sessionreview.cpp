// What the review page and the Markdown export make of a stored session.

#include "server/portal/SessionMarkdown.h"
#include "server/portal/TranscriptLines.h"
#include "server/store/SessionRecordRow.h"

#include <QJsonObject>
#include <QTest>

using namespace lumivale::server;

using Speaker = TranscriptLine::Speaker;
// Makes the enum known to Qt's meta-type system, so that it can be a column of the data table and
// be read back with QFETCH.
Q_DECLARE_METATYPE(Speaker)

class SessionReviewTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives one raw line and the three parts expected from it. An empty time means that
    // the line had no bracketed time in front.
    void transcriptSpeakers_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("time");
        QTest::addColumn<Speaker>("speaker");
        QTest::addColumn<QString>("text");

        QTest::newRow("interviewer with time") << "[14:02] Interviewer: Why Rust?"
                                               << "14:02" << Speaker::Interviewer << "Why Rust?";
        QTest::newRow("the candidate") << "[9:05] Candidate: Safety."
                                       << "9:05" << Speaker::You << "Safety.";
        QTest::newRow("screen, no time") << "Screen: Reverse a list"
                                         << "" << Speaker::Screen << "Reverse a list";
        // A short name that is none of the known roles still counts as a speaker, but is reported
        // as Other.
        QTest::newRow("a named guest") << "[14:03] Priya: Hello"
                                       << "14:03" << Speaker::Other << "Hello";
        // A colon inside a sentence does not make its start a speaker.
        QTest::newRow("sentence with a colon")
            << "We met at the office and then we said: hi"
            << "" << Speaker::Unknown << "We met at the office and then we said: hi";
        // Only the first colon separates the speaker. The later ones belong to the text, and a
        // time without brackets is not taken as the line's time.
        QTest::newRow("time of day in the text") << "Interviewer: Start at 10:30: ok?"
                                                 << "" << Speaker::Interviewer << "Start at 10:30: ok?";
        QTest::newRow("no speaker") << "Question 1"
                                    << "" << Speaker::Unknown << "Question 1";
    }

    // The line is wrapped in spaces and blank lines on purpose: exactly one entry must come back,
    // so blank lines yield nothing and the outer spaces are trimmed.
    void transcriptSpeakers()
    {
        QFETCH(QString, line);
        QFETCH(QString, time);
        QFETCH(Speaker, speaker);
        QFETCH(QString, text);
        const QList<TranscriptLine> lines = transcriptLines("\n  " + line + "  \n\n");
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().time, time);
        QCOMPARE(lines.first().speaker, speaker);
        QCOMPARE(lines.first().text, text);
    }

    // Stored text cannot close the fence around it and spill into the file's own structure.
    void markdownKeepsStoredTextInItsPlace()
    {
        SessionRecordRow s;
        // The line break would start a second heading if it were copied as it is; the export has
        // to turn it into a space.
        s.title = "Acme\n# Injected heading";
        s.companyName = "Acme";
        s.role = "Engineer";
        s.status = "completed";
        // 3725 s is 3600 s + 125 s, thus 1 h and 2 min with 5 s left over. The export drops the
        // seconds and pads the minutes to "1 h 02 min".
        s.durationSeconds = 3725;
        // The longest run of backticks here is four, so the fence must have five. A fence of three
        // or four could be closed by the text itself.
        s.transcript = "Interviewer: show code\nCandidate: ```\n## Not a heading\n````";
        // The first suggestion has a source and the second has none, which covers both forms of
        // the line under the heading: "Audio · heard..." and the latency alone without a leading
        // separator.
        s.aiSuggestions = { QJsonObject { { "question", "Why?\nReally" }, { "answer", "**Result:** fast" },
                                { "source", "Audio" }, { "latency", "heard 0.34 s · first word 0.41 s" } },
            QJsonObject {
                { "question", "Typed" }, { "answer", "Yes." }, { "latency", "first word 0.52 s" } } };
        s.notesStatus = "pending";
        const QString md = sessionMarkdown(s);
        QVERIFY2(md.startsWith("# Acme # Injected heading\n"), qPrintable(md));
        QVERIFY(md.contains("- Duration: 1 h 02 min\n"));
        QVERIFY2(
            md.contains("\n`````\nInterviewer: show code\nCandidate: ```\n## Not a heading\n````\n`````\n"),
            qPrintable(md));
        // The question becomes a heading and so must fit on one line, while the answer keeps its
        // own Markdown, bold marks included.
        QVERIFY2(md.contains(
                     "### Why? Really\n\n_Audio · heard 0.34 s · first word 0.41 s_\n\n**Result:** fast\n"),
            qPrintable(md));
        QVERIFY(md.contains("### Typed\n\n_first word 0.52 s_\n\nYes.\n"));
        // With the status still pending, the section is written with a placeholder instead of
        // being left out.
        QVERIFY(md.contains("## Notes\n\n_Notes pending._\n"));
    }
};

QTEST_GUILESS_MAIN(SessionReviewTest)
#include "tst_sessionreview.moc"
