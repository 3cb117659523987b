// The interviewer's speech streamed to a realtime transcription socket: the
// text being recognised becomes interim lines, a turn's words are its items'
// texts, a dropped socket loses and doubles nothing, and a service's error
// reaches the turn as a status with the key kept out of the log.

#include "server/providers/RealtimeTranscriber.h"
#include "server/realtime/TurnTaking.h"
#include "tests/server_realtime/PacedAudio.h"
#include "tests/support/FakeRealtimeTranscription.h"

#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

using namespace lumivale::server;

namespace {

const QString kKey = QStringLiteral("sk-live-0123456789abcdef");

QStringList g_log;
void keepLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_log.append(message);
}

struct Run {
    QStringList interims;
    QStringList turns;
    QStringList failures;
};

Run play(FakeRealtimeTranscription &fake, const QList<int> &speech)
{
    RealtimeTranscriber stt(fake.url(), kKey, QStringLiteral("gpt-4o-transcribe"), 5000);
    TurnTaking turns(stt, {}, [] { return QStringLiteral("English"); });
    Run run;
    QObject::connect(&turns, &TurnTaking::interim, [&](const QString &words) { run.interims.append(words); });
    QObject::connect(&turns, &TurnTaking::turnEnded, [&](const QString &words) { run.turns.append(words); });
    QObject::connect(&turns, &TurnTaking::transcriptionFailed,
        [&](const QString &message) { run.failures.append(message); });
    static_cast<void>(QTest::qWaitFor([&] { return fake.connections > 0; }, 2000));
    paced::play(
        paced::speech(speech), [&](const QByteArray &pcm) { turns.feed(pcm.constData(), pcm.size()); });
    static_cast<void>(QTest::qWaitFor([&] { return !run.turns.isEmpty(); }, 3000));
    return run;
}

} // namespace

class TestRealtimeTranscription : public QObject {
    Q_OBJECT

private slots:
    void textArrivesAsItIsHeard_data()
    {
        QTest::addColumn<QList<int>>("speech");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("interims"); // among those shown, in order
        QTest::addColumn<QString>("words");
        QTest::addColumn<int>("commits");

        QTest::newRow("one question")
            << QList<int> { 600, 1500 } << QStringList { "Why do you want this job?" }
            << QStringList { "Why", "Why do you", "Why do you want this job?" } << "Why do you want this job?"
            << 1;
        // The pause is talked through: the first item's text leads the line
        // being heard, and the turn's words are both items', once each.
        QTest::newRow("mid-sentence pause")
            << QList<int> { 700, 550, 700, 1500 }
            << QStringList { "What would you do if", "the database went down?" }
            << QStringList { "What would you do if", "What would you do if the",
                   "What would you do if the database went down?" }
            << "What would you do if the database went down?" << 2;
    }
    void textArrivesAsItIsHeard()
    {
        QFETCH(QList<int>, speech);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, interims);
        QFETCH(QString, words);
        QFETCH(int, commits);

        FakeRealtimeTranscription fake(lines);
        const Run run = play(fake, speech);
        QCOMPARE(run.turns, QStringList { words });
        QCOMPARE(fake.commits, commits);
        qsizetype from = 0;
        for (const QString &interim : interims) {
            from = run.interims.indexOf(interim, from);
            QVERIFY2(from >= 0,
                qPrintable(interim + QStringLiteral(" not shown in order: ") + run.interims.join(u'|')));
        }
        QCOMPARE(fake.authorization, "Bearer " + kKey.toUtf8());
        QCOMPARE(fake.sessionTypes, QStringList { QStringLiteral("transcription_session.update") });
        QVERIFY(run.failures.isEmpty());
    }

    // A socket dropped at a commit is opened again; the service then hears
    // every item whose text had not come back, and nothing it had answered.
    void droppedSocketLosesAndDoublesNothing_data()
    {
        QTest::addColumn<QList<int>>("speech");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("dropAtCommit");

        QTest::newRow("at the only commit")
            << QList<int> { 600, 2000 } << QStringList { "Why do you want this job?" } << 1;
        QTest::newRow("after an answered item")
            << QList<int> { 700, 550, 700, 2000 }
            << QStringList { "What would you do if", "the database went down?" } << 2;
    }
    void droppedSocketLosesAndDoublesNothing()
    {
        QFETCH(QList<int>, speech);
        QFETCH(QStringList, lines);
        QFETCH(int, dropAtCommit);

        FakeRealtimeTranscription steady(lines);
        const Run expected = play(steady, speech);

        FakeRealtimeTranscription dropping(lines);
        dropping.dropAtCommit = dropAtCommit;
        const Run run = play(dropping, speech);
        QCOMPARE(run.turns, expected.turns);
        QCOMPARE(dropping.connections, 2);
        QCOMPARE(dropping.answeredBytes, steady.answeredBytes);
        QCOMPARE(dropping.sessionTypes.size(), 2);
        QVERIFY(run.failures.isEmpty());
    }

    void serviceErrorIsAStatusAndTheKeyStaysOutOfTheLog_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shown");
        QTest::newRow("code") << "invalid_api_key"
                              << "The speech-to-text service reported an error (invalid_api_key).";
        QTest::newRow("code that is not a word") << kKey << "The speech-to-text service reported an error.";
    }
    void serviceErrorIsAStatusAndTheKeyStaysOutOfTheLog()
    {
        QFETCH(QString, code);
        QFETCH(QString, shown);

        FakeRealtimeTranscription fake({ "Why do you want this job?" });
        fake.errorAtCommit = 1;
        fake.errorEvent = { { "type", "error" },
            { "error",
                QJsonObject { { "type", "invalid_request_error" }, { "code", code },
                    { "message", QStringLiteral("Incorrect API key provided: %1.").arg(kKey) } } } };
        g_log.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepLog);
        const Run run = play(fake, { 600, 1500 });
        qInstallMessageHandler(previous);

        // The turn ends without words, which takes the pause back to idle.
        QCOMPARE(run.turns, QStringList { QString() });
        QCOMPARE(run.failures, QStringList { shown });
        QVERIFY(run.interims.isEmpty());
        // Opened afresh, so that a late answer is never taken for a newer item's.
        QCOMPARE(fake.connections, 2);
        const QString log = g_log.join(u'\n');
        QVERIFY2(log.contains(QStringLiteral("Incorrect API key provided: ***")), qPrintable(log));
        QVERIFY(!log.contains(kKey));
    }

    // A whole utterance (the user's side) through a socket of its own.
    void wholeUtteranceIsOneItem()
    {
        FakeRealtimeTranscription fake({ "I led the migration." });
        RealtimeTranscriber stt(fake.url(), kKey, QStringLiteral("gpt-4o-transcribe"), 5000);
        SttJob *job = stt.transcribe(paced::tone(500), QStringLiteral("English"), this);
        QSignalSpy finished(job, &SttJob::finished);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toString(), QStringLiteral("I led the migration."));
        QCOMPARE(fake.answeredBytes, QList<qsizetype> { 500 * 24 * 2 });
    }

    // Pieces converted one after another join as the whole would.
    void upsamplingHasNoSeams()
    {
        const QByteArray pcm = paced::tone(100);
        Upsampler whole;
        QByteArray once = whole.convert(pcm);
        once += whole.flush();
        QCOMPARE(once.size(), pcm.size() * 3 / 2);
        Upsampler pieces;
        QByteArray joined;
        for (qsizetype at = 0; at < pcm.size(); at += 98)
            joined += pieces.convert(pcm.mid(at, 98));
        joined += pieces.flush();
        QCOMPARE(joined, once);
        // Every third output sample is an input sample.
        for (qsizetype i = 0; i < pcm.size() / 2; i += 2)
            QCOMPARE(qFromLittleEndian<qint16>(once.constData() + 3 * i),
                qFromLittleEndian<qint16>(pcm.constData() + 2 * i));
    }
};

QTEST_GUILESS_MAIN(TestRealtimeTranscription)
#include "tst_realtimetranscription.moc"
