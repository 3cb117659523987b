/*
 * Checks how an answer that arrives in tokens reaches the screen. Tokens join the full text at
 * once, but after the first one the shown text follows at most once per refresh period. Each test
 * makes its own Recorder, whose callback logs every change the stream announces, and begins an
 * answer before appending to it. Delayed refreshes need a running event loop, so the tests wait
 * with QTRY_COMPARE or qWait. What is shown and what is streamed are separate states: the screen
 * can show an older entry or overwritten text while tokens keep collecting.
 */
#include "client/realtime/AnswerStream.h"

#include <QElapsedTimer>
#include <QTest>

using lumivale::realtime::AnswerStream;

namespace {
// An answer stream and every change it announced.
struct Recorder {
    // Declared before the stream, so the list exists before the callback can run and outlives the
    // stream on destruction.
    QList<AnswerStream::Shown> changes;
    // The callback holds the address of this Recorder, so the object must stay where it was
    // created.
    AnswerStream stream { [this](AnswerStream::Shown shown) { changes.append(shown); } };

    qsizetype count(AnswerStream::Shown shown) const { return changes.count(shown); }
    // A new answer with its first piece in.
    AnswerStream &streaming(const QString &firstToken)
    {
        // The returned reference is valid as long as the Recorder lives.
        stream.begin();
        stream.appendToken(firstToken);
        return stream;
    }
};
} // namespace

class TestAnswerStream : public QObject {
    Q_OBJECT

private slots:
    void showsTheFirstTokenAtOnceThenTheWholeAnswerOncePerRefresh()
    {
        Recorder recorder;
        AnswerStream &stream = recorder.stream;
        stream.begin();
        QVERIFY(stream.shownGenerating());
        // Drops what begin() announced, so the counts below cover the tokens alone.
        recorder.changes.clear();

        QElapsedTimer sinceFirst;
        // Started before the first token, so the elapsed time can overstate but not understate the
        // time since that token was shown.
        sinceFirst.start();
        stream.appendToken(QStringLiteral("Hel"));
        QCOMPARE(stream.shownAnswer(), QStringLiteral("Hel"));
        QCOMPARE(stream.shownStreamingToken(), QStringLiteral("Hel"));
        stream.appendToken(QStringLiteral("lo wor"));
        stream.appendToken(QStringLiteral("ld"));
        // The full text is complete at once, even while the screen still shows "Hel".
        QCOMPARE(stream.answerSoFar(), QStringLiteral("Hello world"));
        // Within a period of the first token the others wait; a machine that
        // stalled this thread for a whole period has nothing to show here.
        const bool withinThePeriod = sinceFirst.elapsed() < AnswerStream::refreshMs;
        if (withinThePeriod)
            QCOMPARE(stream.shownAnswer(), QStringLiteral("Hel"));

        QTRY_COMPARE(stream.shownAnswer(), QStringLiteral("Hello world"));
        QCOMPARE(stream.shownStreamingToken(), QStringLiteral("d"));
        // Three more periods give any surplus refresh time to appear before the changes are
        // counted.
        QTest::qWait(3 * AnswerStream::refreshMs);
        if (withinThePeriod) {
            // One change for "Hel" and one for the two later tokens together. On a stalled machine
            // the tokens may fall into separate periods, so the count is checked only within one.
            QCOMPARE(recorder.count(AnswerStream::Shown::Answer), 2);
            QCOMPARE(recorder.count(AnswerStream::Shown::StreamingToken), 2);
        }

        // A token a full period after the last refresh is not held back.
        stream.appendToken(QStringLiteral("!"));
        QCOMPARE(stream.shownAnswer(), QStringLiteral("Hello world!"));
        QCOMPARE(stream.shownStreamingToken(), QStringLiteral("!"));
    }

    void anOlderEntryStaysOnScreenWhileTheStreamGoesOn()
    {
        Recorder recorder;
        AnswerStream &stream = recorder.streaming(QStringLiteral("live "));

        stream.showOlder(QStringLiteral("first answer"));
        QCOMPARE(stream.shownAnswer(), QStringLiteral("first answer"));
        // The flag describes what is on screen: an older entry is finished, although the stream
        // behind it goes on.
        QVERIFY(!stream.shownGenerating());
        stream.appendToken(QStringLiteral("stream"));
        stream.showLiveStatus(QStringLiteral("Connecting..."));
        QTest::qWait(3 * AnswerStream::refreshMs);
        QCOMPARE(stream.shownAnswer(), QStringLiteral("first answer"));

        // While an answer is in progress its own text is shown and the argument is not: "live "
        // plus "stream", including the token that came in behind the older entry.
        stream.showNewest(QString());
        QCOMPARE(stream.shownAnswer(), QStringLiteral("live stream"));
        QVERIFY(stream.shownGenerating());

        stream.showOlder(QStringLiteral("first answer"));
        // Ending hands back the whole text even when it is off screen, and leaves the older entry
        // in view.
        QCOMPARE(stream.end(), QStringLiteral("live stream"));
        QCOMPARE(stream.shownAnswer(), QStringLiteral("first answer"));
        // With nothing in progress the newest entry shows what was stored for it.
        stream.showNewest(QStringLiteral("stored"));
        QCOMPARE(stream.shownAnswer(), QStringLiteral("stored"));
        QVERIFY(!stream.shownGenerating());
        // The stored text also becomes the stream's own text, not just the shown one.
        QCOMPARE(stream.answerSoFar(), QStringLiteral("stored"));
    }

    void endingsOfAnAnswer_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("generating");
        // A QVariant can tell "no token" (invalid) from "a token that is empty", which a plain
        // QString column could not.
        QTest::addColumn<QVariant>("streamingToken");
        QTest::addColumn<QString>("stored"); // what the ending hands back for the history
        const QVariant none;
        QTest::newRow("end keeps the whole answer") << "end"
                                                    << "Par tial" << false << none << "Par tial";
        QTest::newRow("failure replaces it") << "fail"
                                             << "⚠️ Quota" << false << none << "⚠️ Quota";
        // The one ending that keeps generating, so a streaming token is still present, though
        // empty.
        QTest::newRow("reset empties it and streams on") << "discard"
                                                         << "" << true << QVariant(QString()) << "";
        QTest::newRow("clear empties the panel") << "clear"
                                                 << "" << false << none << "";
    }
    void endingsOfAnAnswer()
    {
        QFETCH(QString, ending);
        QFETCH(QString, shown);
        QFETCH(bool, generating);
        QFETCH(QVariant, streamingToken);
        QFETCH(QString, stored);
        Recorder recorder;
        AnswerStream &stream = recorder.streaming(QStringLiteral("Par"));
        stream.appendToken(QStringLiteral(" tial"));
        // Stays null for discard and clear, which hand nothing back; a null QString compares equal
        // to the empty text in their rows.
        QString handedBack;
        if (ending == u"end")
            handedBack = stream.end();
        else if (ending == u"fail")
            handedBack = stream.fail(QStringLiteral("⚠️ Quota"));
        else if (ending == u"discard")
            stream.discard();
        else
            stream.clear();
        QCOMPARE(handedBack, stored);
        QCOMPARE(stream.shownAnswer(), shown);
        QCOMPARE(stream.shownGenerating(), generating);
        const auto token = stream.shownStreamingToken();
        QCOMPARE(token ? QVariant(*token) : QVariant(), streamingToken);
        // A refresh still due from the tokens must not bring the old text back.
        QTest::qWait(3 * AnswerStream::refreshMs);
        QCOMPARE(stream.shownAnswer(), shown);
    }

    void theScreenMayOverwriteWhatIsShownWithoutTouchingTheStream()
    {
        Recorder recorder;
        AnswerStream &stream = recorder.streaming(QStringLiteral("a"));
        stream.setShownAnswer(QStringLiteral("typed by the screen"));
        QCOMPARE(stream.answerSoFar(), QStringLiteral("a"));
        stream.appendToken(QStringLiteral("b"));
        // The next refresh writes the stream's full text, "a" plus "b", over what the screen had
        // put there.
        QTRY_COMPARE(stream.shownAnswer(), QStringLiteral("ab"));
    }
};

QTEST_GUILESS_MAIN(TestAnswerStream)
#include "tst_answerstream.moc"
