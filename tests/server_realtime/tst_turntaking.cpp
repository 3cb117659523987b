// The interviewer's turns: the silence that ends one follows what was said,
// a pause in the middle of a sentence does not end it, and talking on past a
// transcribed pause takes back what was heard there.

#include "server/realtime/TurnTaking.h"
#include "tests/server_realtime/ControlledProviders.h"
#include "tests/server_realtime/PacedAudio.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace lumivale::server;

// Two things are tested: turnEnding(), which sorts a transcript into Question, Settled or
// Trailing, and TurnTaking, which waits for a silence to match. The second is fed audio at
// speaking pace while ControlledSpeech answers with prepared lines after a set delay, so these
// tests take real time and their expectations are windows, not exact values. Signal spies and the
// provider's counters show how many transcriptions were requested, broken off or taken back on the
// way.
Q_DECLARE_METATYPE(TurnEnding)

class TestTurnTaking : public QObject {
    Q_OBJECT

private slots:
    void endingFollowsTheWords_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<TurnEnding>("ending");
        QTest::newRow("question mark") << "Why did you leave your last job?" << TurnEnding::Question;
        // No question mark, yet it asks for an answer, so it ranks with the questions.
        QTest::newRow("request closed by a full stop") << "Tell me about yourself." << TurnEnding::Question;
        // The question mark outweighs the last word; the row ending in "with" has no mark and is
        // Trailing.
        QTest::newRow("question ending on a preposition")
            << "What are you working on?" << TurnEnding::Question;
        QTest::newRow("statement") << "I led the migration last year." << TurnEnding::Settled;
        // Opening like a question isn't enough: without a closing mark it gets the middle class.
        QTest::newRow("question words, not closed") << "Which database would you pick" << TurnEnding::Settled;
        QTest::newRow("nothing") << "" << TurnEnding::Settled;
        QTest::newRow("conjunction") << "What would you do if" << TurnEnding::Trailing;
        QTest::newRow("conjunction after a comma")
            << "We could start with the design part, and" << TurnEnding::Trailing;
        QTest::newRow("filler") << "I was thinking about the scaling work, so, um" << TurnEnding::Trailing;
        // A full stop after a filler doesn't settle the sentence, unlike the one after a request.
        QTest::newRow("filler closed by a full stop") << "Let me see, uh." << TurnEnding::Trailing;
        QTest::newRow("half a clause") << "How do you handle disagreements with" << TurnEnding::Trailing;
        QTest::newRow("comma") << "Before we start," << TurnEnding::Trailing;
        QTest::newRow("ellipsis") << "So the thing is..." << TurnEnding::Trailing;
    }
    void endingFollowsTheWords()
    {
        QFETCH(QString, words);
        QFETCH(TurnEnding, ending);
        QCOMPARE(turnEnding(words), ending);
    }

    // Speech and pauses fed at the pace they are spoken; the transcriptions
    // answer with the given lines, one per request.
    void turnEndsAfterTheSilenceItsWordsAskFor_data()
    {
        // Durations in milliseconds, speech and pause in turn. The last entry is the closing
        // silence and must outlast the wait the row expects.
        QTest::addColumn<QList<int>>("speech");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("sttMs");
        QTest::addColumn<QString>("words");
        QTest::addColumn<int>("earliestMs"); // after the last speech
        QTest::addColumn<int>("latestMs");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("aborted"); // transcriptions broken off
        QTest::addColumn<int>("abandoned"); // heard words taken back

        // The windows are computed from the default settings, so they move along when a default
        // changes. Each allows 60 ms less than the wait, and most allow 250 ms more.
        const TurnSettings s;
        QTest::newRow("complete question: short silence")
            << QList<int> { 600, 2000 } << QStringList { "Why do you want this job?" } << 50
            << "Why do you want this job?" << s.questionMs - 60 << s.questionMs + 250 << 1 << 0 << 0;
        QTest::newRow("statement: settled silence")
            << QList<int> { 600, 2000 } << QStringList { "I led the migration." } << 50
            << "I led the migration." << s.settledMs - 60 << s.settledMs + 250 << 1 << 0 << 0;
        QTest::newRow("trailing conjunction: long silence")
            << QList<int> { 600, 2500 } << QStringList { "We could start with the design part, and" } << 50
            << "We could start with the design part, and" << s.trailingMs - 60 << s.trailingMs + 250 << 1 << 0
            << 0;
        QTest::newRow("trailing filler: long silence")
            << QList<int> { 600, 2500 } << QStringList { "I was thinking, so, um" } << 50
            << "I was thinking, so, um" << s.trailingMs - 60 << s.trailingMs + 250 << 1 << 0 << 0;
        // The first line ends on a conjunction, so the 550 ms pause falls short of the long
        // silence. Speech then resumes, the heard words are taken back once, and a second request
        // brings the whole sentence.
        QTest::newRow("mid-sentence pause: no turn end")
            << QList<int> { 700, 550, 700, 2000 }
            << QStringList { "What would you do if", "What would you do if the database went down?" } << 50
            << "What would you do if the database went down?" << s.questionMs - 60 << s.questionMs + 250 << 2
            << 0 << 1;
        // The transcript is there after 50 ms, well within the 200 ms pause, so it is complete
        // when speech resumes: one abandoned, none aborted.
        QTest::newRow("speech resumes after a heard question")
            << QList<int> { 600, 200, 600, 2000 }
            << QStringList { "Why did you leave?", "Why did you leave your last job?" } << 50
            << "Why did you leave your last job?" << s.questionMs - 60 << s.questionMs + 250 << 2 << 0 << 1;
        // Here the transcript needs 300 ms and the pause lasts 200, so the request is still
        // running when speech resumes: one aborted, none abandoned. The delay also sets the upper
        // limit, 300 + 128 + 250 = 678 ms.
        QTest::newRow("speech resumes before the transcript")
            << QList<int> { 600, 200, 600, 2000 }
            << QStringList { "Why did you leave?", "Why did you leave your last job?" } << 300
            << "Why did you leave your last job?" << s.questionMs - 60 << 300 + 128 + 250 << 2 << 1 << 0;
    }
    void turnEndsAfterTheSilenceItsWordsAskFor()
    {
        QFETCH(QList<int>, speech);
        QFETCH(QStringList, lines);
        QFETCH(int, sttMs);
        QFETCH(QString, words);
        QFETCH(int, earliestMs);
        QFETCH(int, latestMs);
        QFETCH(int, requests);
        QFETCH(int, aborted);
        QFETCH(int, abandoned);

        ControlledSpeech stt(lines, sttMs);
        TurnTaking turns(stt, {}, [] { return QStringLiteral("English"); });
        QSignalSpy ended(&turns, &TurnTaking::turnEnded);
        QSignalSpy dropped(&turns, &TurnTaking::abandoned);
        QElapsedTimer clock;
        // Started right before the audio, so that clock time and the position in the speech run
        // together.
        clock.start();
        qint64 endedAt = -1;
        connect(&turns, &TurnTaking::turnEnded, this, [&] { endedAt = clock.elapsed(); });

        // Everything but the closing silence: { 700, 550, 700, 2000 } gives 1950 ms, the moment
        // the last speech ends.
        const qint64 speechMs = [&] {
            qint64 total = 0;
            for (qsizetype i = 0; i + 1 < speech.size(); ++i)
                total += speech[i];
            return total;
        }();
        paced::play(
            paced::speech(speech), [&](const QByteArray &pcm) { turns.feed(pcm.constData(), pcm.size()); });
        // The turn may end while the audio is still playing; the wait covers one that ends later.
        // The exact count also fails a pause that was wrongly taken for a turn of its own.
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 3000);
        QCOMPARE(ended.at(0).at(0).toString(), words);
        const qint64 silence = endedAt - speechMs;
        // Too early would mean cutting the speaker off, too late a sluggish answer, so both sides
        // are checked.
        QVERIFY2(silence >= earliestMs && silence <= latestMs,
            qPrintable(QStringLiteral("the turn ended %1 ms after the speech").arg(silence)));
        QCOMPARE(stt.requests, requests);
        QCOMPARE(stt.aborted, aborted);
        QCOMPARE(dropped.size(), abandoned);
    }

    // A sound of 100 ms is reported as noise and never reaches the transcriber, so the prepared
    // line stays unused.
    void shortNoiseIsNoTurn()
    {
        ControlledSpeech stt({ "Cough." }, 20);
        TurnTaking turns(stt, {}, [] { return QString(); });
        QSignalSpy ended(&turns, &TurnTaking::turnEnded);
        QSignalSpy noise(&turns, &TurnTaking::noiseDiscarded);
        paced::play(paced::speech({ 100, 1500 }),
            [&](const QByteArray &pcm) { turns.feed(pcm.constData(), pcm.size()); });
        // Waiting for the noise signal first gives the two zero counts below their meaning: by
        // then the sound has been judged.
        QTRY_COMPARE(noise.size(), 1);
        QCOMPARE(ended.size(), 0);
        QCOMPARE(stt.requests, 0);
    }
};

// Runs without a GUI but with an event loop, which the timed waits and signals above depend on.
QTEST_GUILESS_MAIN(TestTurnTaking)
#include "tst_turntaking.moc"
