// The answer panel's rules without a window: sizes, labels, the speech
// state, paging, copy and the feedback mark.

#include "ui/answer/AnswerPanelState.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>

using namespace lumivale;

// Qt Test runs the private slots one by one. A slot ending in _data fills a table, and the slot of
// the same name then runs once per row. Each run builds its own AnswerPanelState, so nothing
// carries over between rows but the clipboard, which the copy test sets afresh.
class TestAnswerPanelState : public QObject {
    Q_OBJECT

private slots:
    // The rows fit body = 13 + 1.5 × level, heading one more than body, and code = 12 + 1.2 ×
    // level: level 4 gives 19, 20 and 16.8. The question size fits 13.5 + 1.5 × level from level 0
    // up, but at -2 that would be 10.5 and the row expects 11.
    void textSizesFollowTheFontLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<qreal>("body");
        QTest::addColumn<qreal>("heading");
        QTest::addColumn<qreal>("code");
        QTest::addColumn<qreal>("question");
        QTest::newRow("-2") << -2 << 10.0 << 11.0 << 9.6 << 11.0;
        QTest::newRow("0") << 0 << 13.0 << 14.0 << 12.0 << 13.5;
        QTest::newRow("+1") << 1 << 14.5 << 15.5 << 13.2 << 15.0;
        QTest::newRow("+4") << 4 << 19.0 << 20.0 << 16.8 << 19.5;
    }
    void textSizesFollowTheFontLevel()
    {
        QFETCH(int, level);
        AnswerPanelState state;
        state.setFontLevel(level);
        // QTEST compares with the named column of the current row. The getter must return the
        // column's type, and floating-point values are compared with a tolerance, so 13.2 need not
        // match to the last bit.
        QTEST(state.bodySize(), "body");
        QTEST(state.headingSize(), "heading");
        QTEST(state.codeSize(), "code");
        QTEST(state.questionSize(), "question");
    }

    // The wording depends on the titles left after blank ones are dropped: the last row passes two
    // strings but expects the singular "story". Inner line breaks and outer spaces shrink too, so
    // " Billing\n migration " becomes "Billing migration".
    void theFooterNamesTheStoriesUsed_data()
    {
        QTest::addColumn<QStringList>("stories");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QStringList {} << QString();
        QTest::newRow("one") << QStringList { "Billing migration" } << "From your story: Billing migration";
        QTest::newRow("two") << QStringList { "Billing migration", "On-call rota" }
                             << "From your stories: Billing migration, On-call rota";
        QTest::newRow("blank titles left out")
            << QStringList { "  ", " Billing\n migration " } << "From your story: Billing migration";
    }
    void theFooterNamesTheStoriesUsed()
    {
        QFETCH(QStringList, stories);
        AnswerPanelState state;
        QSignalSpy changed(&state, &AnswerPanelState::storiesChanged);
        state.setStories(stories);
        QTEST(state.storiesText(), "text");
        // A new state already has no stories, so setting an empty list must not signal. The row
        // with a blank title still expects one signal, because its list is not empty.
        QCOMPARE(changed.size(), stories.isEmpty() ? 0 : 1);
    }

    // The match is case sensitive: "A Coding exercise" counts as a screen problem, "a coding
    // screen" does not. The progress text holds the laptop icon and both words in lower case, and
    // must still be labelled as an ordinary question.
    void theQuestionLabelNamesScreenProblems_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("icon");
        QTest::newRow("spoken") << "Tell me about yourself"
                                << "Question"
                                << "💬";
        QTest::newRow("screen") << "Screen: two sum"
                                << "Screen Coding Problem"
                                << "💻";
        QTest::newRow("coding") << "A Coding exercise"
                                << "Screen Coding Problem"
                                << "💻";
        QTest::newRow("case matters") << "a coding screen"
                                      << "Question"
                                      << "💬";
        QTest::newRow("progress text") << "💻 Reading coding problem from screen..."
                                       << "Question"
                                       << "💬";
    }
    void theQuestionLabelNamesScreenProblems()
    {
        QFETCH(QString, question);
        AnswerPanelState state;
        state.setQuestion(question);
        QTEST(state.questionLabel(), "label");
        QTEST(state.questionIcon(), "icon");
    }

    // The pill and the waiting line are checked apart because they differ: "triggered" gives the
    // pill a text and tone of its own, while the waiting line stays as in "idle" with an empty
    // tone. The last row holds the rule that an unknown status looks like "idle".
    void thePillAndTheWaitingLineFollowTheSpeechState_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QString>("pillTone");
        QTest::addColumn<bool>("pulsing");
        QTest::addColumn<QString>("waiting");
        QTest::addColumn<QString>("waitingTone");
        QTest::newRow("pausing") << "pausing"
                                 << "Pause detected · answering in 2s..."
                                 << "amber" << true << "Pause detected · generating answer in 2s..."
                                 << "amber";
        QTest::newRow("speaking") << "speaking"
                                  << "Listening to speech... (pause 2s to answer)"
                                  << "cyan" << false << "Listening to speech... (pause 2s to answer)"
                                  << "cyan";
        QTest::newRow("triggered") << "triggered"
                                   << "Generating answer..."
                                   << "purple" << true
                                   << "Listening live for question from interviewer (pause 2s to answer)..."
                                   << "";
        QTest::newRow("idle") << "idle"
                              << "Listening live · pause 2s to answer"
                              << "green" << false
                              << "Listening live for question from interviewer (pause 2s to answer)..."
                              << "";
        QTest::newRow("other word") << "dozing"
                                    << "Listening live · pause 2s to answer"
                                    << "green" << false
                                    << "Listening live for question from interviewer (pause 2s to answer)..."
                                    << "";
    }
    void thePillAndTheWaitingLineFollowTheSpeechState()
    {
        QFETCH(QString, status);
        AnswerPanelState state;
        state.setPauseStatus(status);
        QTEST(state.pillText(), "pill");
        QTEST(state.pillTone(), "pillTone");
        QTEST(state.pillPulsing(), "pulsing");
        QTEST(state.waitingText(), "waiting");
        QTEST(state.waitingTone(), "waitingTone");
    }

    // Walks one state through the conditions in turn: the pill needs a question, no generation
    // under way and no answer text. Each step changes one of them, so a failure points at the
    // condition that broke.
    void thePillShowsOnlyWhileAQuestionWaitsForItsAnswer()
    {
        AnswerPanelState state;
        QSignalSpy speech(&state, &AnswerPanelState::speechStateChanged);
        state.setPauseStatus(QStringLiteral("pausing"));
        QVERIFY(!state.pillShown()); // no question: the waiting line instead
        state.setQuestion(QStringLiteral("Why us?"));
        QVERIFY(state.pillShown());
        state.setGenerating(true);
        QVERIFY(!state.pillShown());
        state.setGenerating(false);
        // Generation is off again here, so it is the answer text alone that hides the pill.
        state.blocks()->reset(QStringLiteral("Because"));
        QVERIFY(!state.pillShown());
        state.blocks()->append(QStringLiteral(" you"));
        // Counted after the first append, so that signals from the earlier steps do not matter;
        // just the next piece must add none.
        const qsizetype before = speech.count();
        state.blocks()->append(QStringLiteral(" ship")); // a streamed piece leaves the pill alone
        QCOMPARE(speech.count(), before);
    }

    // Previous needs an index above 0 and next an index below count - 1: with 3 entries, index 1
    // allows both and index 2 only previous. The badge shows the count from two entries up and is
    // 0 below that. An empty history goes with index -1, where neither arrow may work.
    void pagingEnablesTheArrowsAndTheBadge_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("next");
        QTest::addColumn<int>("badge");
        QTest::newRow("empty") << 0 << -1 << false << false << 0;
        QTest::newRow("one") << 1 << 0 << false << false << 0;
        QTest::newRow("three, middle") << 3 << 1 << true << true << 3;
        QTest::newRow("three, last") << 3 << 2 << true << false << 3;
        QTest::newRow("two, first") << 2 << 0 << false << true << 2;
    }
    void pagingEnablesTheArrowsAndTheBadge()
    {
        QFETCH(int, count);
        QFETCH(int, index);
        // Declared before the state that is given its address, so it is destroyed after it.
        QStringListModel history(QStringList(count, QStringLiteral("entry")));
        AnswerPanelState state;
        state.setHistory(&history);
        state.setHistoryIndex(index);
        QTEST(state.canGoPrevious(), "previous");
        QTEST(state.canGoNext(), "next");
        QTEST(state.badge(), "badge");
    }

    // With a question present both labels are written, even when the answer is empty, which leaves
    // "Answer: " with its trailing space. An answer alone is copied without a label, and with
    // neither there is nothing to copy.
    void copyPutsQuestionAndAnswerOnTheClipboardForTwoSeconds_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("copied");
        QTest::newRow("both") << "Why?"
                              << "Because."
                              << "Question: Why?\n\nAnswer: Because.";
        QTest::newRow("question only") << "Why?"
                                       << ""
                                       << "Question: Why?\n\nAnswer: ";
        QTest::newRow("answer only") << ""
                                     << "Because."
                                     << "Because.";
        QTest::newRow("neither") << ""
                                 << ""
                                 << "";
    }
    void copyPutsQuestionAndAnswerOnTheClipboardForTwoSeconds()
    {
        QFETCH(QString, question);
        QFETCH(QString, answer);
        QFETCH(QString, copied);
        // A known text makes the "neither" row meaningful: if copyAll() wrote an empty string,
        // "before" would be gone and the comparison would fail.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        AnswerPanelState state;
        state.setQuestion(question);
        state.blocks()->reset(answer);
        QCOMPARE(state.canCopy(), !copied.isEmpty());
        state.copyAll();
        QCOMPARE(QGuiApplication::clipboard()->text(), copied.isEmpty() ? QStringLiteral("before") : copied);
        QCOMPARE(state.copyFlag()->copied(), !copied.isEmpty());
        // Nothing was copied, so the flag was not raised and no signal would come to end the wait
        // below.
        if (copied.isEmpty())
            return;
        // Created after copyAll(), so the signal it catches is the flag going down, not up. The
        // wait returns as soon as that happens; the extra 3000 ms is slack for a slow machine.
        QSignalSpy ended(state.copyFlag(), &CopiedFlag::copiedChanged);
        QVERIFY(ended.wait(CopiedFlag::shownMs + 3000));
        QVERIFY(!state.copyFlag()->copied());
    }

    // Pressing the other thumb replaces the mark, and pressing the marked one again clears it to
    // an empty string.
    void aThumbSetsItsMarkOrClearsIt()
    {
        AnswerPanelState state;
        state.toggleFeedback(QStringLiteral("up"));
        QCOMPARE(state.feedback(), QStringLiteral("up"));
        state.toggleFeedback(QStringLiteral("down"));
        QCOMPARE(state.feedback(), QStringLiteral("down"));
        state.setQuestion(QStringLiteral("Next question")); // the mark outlives the question
        QCOMPARE(state.feedback(), QStringLiteral("down"));
        state.toggleFeedback(QStringLiteral("down"));
        QCOMPARE(state.feedback(), QString());
    }

    // The text makes two blocks, a paragraph in row 0 and a list item in row 1. Appending " two"
    // must extend row 1 through a single dataChanged. A model reset would make an attached view
    // rebuild its rows for every streamed piece.
    void aStreamedPieceTouchesOnlyTheLastBlock()
    {
        AnswerPanelState state;
        state.blocks()->reset(QStringLiteral("**Situation:** a <b>tag</b>\n- one"));
        QCOMPARE(state.blocks()->rowCount(), 2);
        // Both spies start after reset(), so its own modelReset is not counted.
        QSignalSpy reset(state.blocks(), &QAbstractItemModel::modelReset);
        QSignalSpy changed(state.blocks(), &QAbstractItemModel::dataChanged);
        state.blocks()->append(QStringLiteral(" two"));
        QCOMPARE(reset.count(), 0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
        // Answer text is escaped, never taken as mark-up.
        const QVariantList spans
            = state.blocks()->index(0).data(formatting::AnswerBlockModel::SpansRole).toList();
        const QString html
            = state.richText(spans, Qt::white, Qt::green, Qt::black, QStringLiteral("monospace"));
        QVERIFY2(html.contains(QStringLiteral("&lt;b&gt;tag&lt;/b&gt;")), qPrintable(html));
        // Bold runs must take the first colour passed, white, written as #ffffff. The three
        // colours differ, so a mix-up for bold text would show in the compared string.
        state.blocks()->reset(QStringLiteral("p95 fell from **8 s** to **300 ms**."));
        QCOMPARE(
            state.richText(state.blocks()->index(0).data(formatting::AnswerBlockModel::SpansRole).toList(),
                Qt::white, Qt::green, Qt::black, QStringLiteral("monospace")),
            QStringLiteral(
                "p95 fell from <b style=\"color:#ffffff\">8 s</b> to <b style=\"color:#ffffff\">300 "
                "ms</b>."));
    }
};

// The clipboard needs a GUI application object, which this macro creates when Qt Gui is linked.
// The class is declared in a .cpp file, so its moc output has to be included below.
QTEST_MAIN(TestAnswerPanelState)
#include "tst_answerpanelstate.moc"
