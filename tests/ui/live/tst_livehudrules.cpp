// The live HUD's rules without a window: the view settings' steps and
// bounds, the account line, the timer, the level meter, the click-through
// area, the connection words, the End transcript, the toast and the keys.

#include "client/realtime/QAHistoryModel.h"
#include "client/realtime/RealtimeConnection.h"
#include "client/realtime/TranscriptModel.h"
#include "ui/live/HudRules.h"
#include "ui/live/HudShortcuts.h"
#include "ui/live/HudViewSettings.h"
#include "ui/live/ToastSlot.h"

#include <QSignalSpy>
#include <QTest>

using namespace lumivale;
using Action = HudShortcuts::Action;
using State = realtime::RealtimeConnection::State;

namespace {

// Builds a token of three parts separated by dots, with the payload in the middle as unpadded
// URL-safe base64. The outer parts are mere fillers, so the rows that find an address show that it
// is read from the middle part alone.
QString tokenWith(const QByteArray &payload)
{
    return QStringLiteral("h.%1.s").arg(QString::fromLatin1(
        payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
}

} // namespace

// Each test builds its own settings, models or slot, so no state passes between them and their
// order does not matter. A slot ending in _data fills the table for the slot of the same name,
// which then runs once per row.
class TestLiveHudRules : public QObject {
    Q_OBJECT

private slots:
    void opacityStepsLandOnTwoDecimalsWithinBounds()
    {
        HudViewSettings settings;
        // Three steps take 0.95 to 0.8, so a step is 0.05. That has no exact binary form and
        // repeated subtraction would drift, which is why the checks below use == where QCOMPARE
        // would accept a nearly equal number.
        QCOMPARE(settings.opacity(), 0.95);
        for (int i = 0; i < 3; ++i)
            settings.decreaseOpacity();
        QVERIFY(settings.opacity() == 0.8); // exactly, not nearly
        // Ten steps already reach 0.3 from 0.8; the other ten have to change nothing.
        for (int i = 0; i < 20; ++i)
            settings.decreaseOpacity();
        QVERIFY(settings.opacity() == 0.3);
        for (int i = 0; i < 20; ++i)
            settings.increaseOpacity();
        QVERIFY(settings.opacity() == 1.0);
        // The default lies below the upper bound, so a reset from 1.0 has to move the value.
        settings.resetOpacity();
        QVERIFY(settings.opacity() == 0.95);
    }

    void zoomAndFontLevelStopAtTheirBounds()
    {
        HudViewSettings settings;
        // More presses than either range needs, so the values rest on their lower bounds of 75 and
        // -2.
        for (int i = 0; i < 10; ++i) {
            settings.zoomOut();
            settings.decreaseFont();
        }
        QCOMPARE(settings.zoom(), 75);
        QCOMPARE(settings.fontLevel(), -2);
        QCOMPARE(settings.fontBadge(), QStringLiteral("-2"));
        for (int i = 0; i < 20; ++i) {
            settings.zoomIn();
            settings.increaseFont();
        }
        QCOMPARE(settings.zoom(), 130);
        // The scale is the zoom percentage as a factor: 130 / 100 = 1.3.
        QCOMPARE(settings.scale(), 1.3);
        QCOMPARE(settings.fontLevel(), 4);
        // A level above zero carries a plus sign, and level zero reads as a word instead of a
        // number.
        QCOMPARE(settings.fontBadge(), QStringLiteral("+4"));
        settings.resetZoom();
        settings.resetFont();
        QCOMPARE(settings.zoom(), 100);
        QCOMPARE(settings.fontBadge(), QStringLiteral("Normal"));
    }

    void textSizesFollowTheFontLevel_data()
    {
        QTest::addColumn<int>("steps");
        QTest::addColumn<qreal>("transcript");
        QTest::addColumn<qreal>("base");
        // The sizes fit 1.5 per level with a floor of 10. The transcript would be 12.5 - 2 * 1.5 =
        // 9.5 here and is held at 10, while the base lands on 13 - 3 = 10 by itself.
        QTest::newRow("-2") << -2 << 10.0 << 10.0;
        QTest::newRow("0") << 0 << 12.5 << 13.0;
        QTest::newRow("+4") << 4 << 18.5 << 19.0;
    }
    void textSizesFollowTheFontLevel()
    {
        QFETCH(int, steps);
        HudViewSettings settings;
        // The level is reached by single steps as a user would do it, downwards when the row's
        // number is negative.
        for (int i = 0; i < std::abs(steps); ++i)
            steps > 0 ? settings.increaseFont() : settings.decreaseFont();
        QTEST(settings.transcriptFontSize(), "transcript");
        QTEST(settings.baseFontSize(), "base");
    }

    void bothLanguageListsCheckTheOtherListsChoice()
    {
        HudViewSettings settings;
        // One list writes the language with its native name in brackets, the other with the plain
        // word. Whichever form was stored, both lists must tick the same language, and the short
        // word drops the brackets.
        settings.setLanguage(QStringLiteral("Spanish (Español)"));
        QVERIFY(settings.menuChecks(QStringLiteral("Spanish")));
        QVERIFY(!settings.menuChecks(QStringLiteral("English")));
        QCOMPARE(settings.languageWord(), QStringLiteral("Spanish"));
        settings.setLanguage(QStringLiteral("Spanish"));
        QVERIFY(settings.transcriptChecks(QStringLiteral("Spanish (Español)")));
        QVERIFY(!settings.transcriptChecks(QStringLiteral("English")));
        // The match ignores case as well.
        QVERIFY(settings.menuChecks(QStringLiteral("spanish")));
    }

    void theAccountLineComesFromTheToken_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("email");
        // With both fields present, email wins over user_email.
        QTest::newRow("email") << tokenWith(R"({"email":"ada@example.com","user_email":"x@y"})")
                               << "ada@example.com";
        QTest::newRow("user_email") << tokenWith(R"({"user_email":"bo@example.com"})") << "bo@example.com";
        QTest::newRow("url-safe alphabet")
            << tokenWith(R"({"email":"ü>?@example.com"})") << "ü>?@example.com";
        // From here on no address can be read: the fields are missing, there are no three parts,
        // the middle is not base64, or it does not decode to JSON. Each case gives an empty string
        // and not an error.
        QTest::newRow("neither field") << tokenWith(R"({"sub":"1"})") << "";
        QTest::newRow("one part") << "opaque-token"
                                  << "";
        QTest::newRow("not base64") << "a.!!!.c"
                                    << "";
        QTest::newRow("not json") << tokenWith("hello") << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void theAccountLineComesFromTheToken()
    {
        QFETCH(QString, token);
        QFETCH(QString, email);
        QCOMPARE(HudRules::accountEmail(token), email);
        // The line shown to the user is never blank: without an address in the token it falls back
        // to a fixed one.
        QCOMPARE(
            HudRules::accountLine(token), email.isEmpty() ? QStringLiteral("account@lumivale.app") : email);
    }

    void theTimerShowsMinutesAndSeconds_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << 0 << "00:00";
        QTest::newRow("59:59") << 3599 << "59:59";
        // Minutes do not roll over into hours. 3600 seconds stay 60:00, and 6000 / 60 = 100 simply
        // widens the minutes to three digits.
        QTest::newRow("60:00") << 3600 << "60:00";
        QTest::newRow("100:00") << 6000 << "100:00";
    }
    void theTimerShowsMinutesAndSeconds()
    {
        QFETCH(int, seconds);
        QTEST(HudRules::elapsedText(seconds), "text");
    }

    void theLevelMeterFollowsTheVolumeWhileSpeaking_data()
    {
        QTest::addColumn<bool>("speaking");
        QTest::addColumn<qreal>("volume");
        QTest::addColumn<QVariantList>("bars");
        // Without speech the volume is ignored: 0.9 still gives the resting heights, which are
        // taller than the bars of quiet speech.
        QTest::newRow("silent") << false << 0.9 << QVariantList { 6.0, 10.0, 5.0 };
        QTest::newRow("quiet") << true << 0.0 << QVariantList { 4.0, 6.0, 4.0 };
        // The rows fit a straight rise that is cut off at a maximum per bar. The first bar gains
        // 4.5 for a volume of 0.25, or 18 for 1.0; that would make 4 + 18 = 22, but the loud row
        // stops at 14.
        QTest::newRow("middle") << true << 0.25 << QVariantList { 8.5, 12.0, 7.5 };
        QTest::newRow("loud") << true << 1.0 << QVariantList { 14.0, 16.0, 12.0 };
    }
    void theLevelMeterFollowsTheVolumeWhileSpeaking()
    {
        QFETCH(bool, speaking);
        QFETCH(qreal, volume);
        QTEST(HudRules::levelBars(speaking, volume), "bars");
    }

    void theClickableAreaGrowsByTheMarginInsideThePage_data()
    {
        QTest::addColumn<QRectF>("button");
        QTest::addColumn<QVariantMap>("area");
        // The margin is 16 on each side: 400 - 16 = 384 and 56 - 16 = 40, while the size grows by
        // 32 to 312 by 66.
        QTest::newRow("centred") << QRectF(400, 56, 280,
            34) << QVariantMap { { "x", 384.0 }, { "y", 40.0 }, { "width", 312.0 }, { "height", 66.0 } };
        // 5 - 16 and 10 - 16 fall below zero, so the origin is held at 0. The size is not
        // shortened to match: the width is still 100 + 32 = 132.
        QTest::newRow("near the corner") << QRectF(5, 10, 100,
            30) << QVariantMap { { "x", 0.0 }, { "y", 0.0 }, { "width", 132.0 }, { "height", 62.0 } };
    }
    void theClickableAreaGrowsByTheMarginInsideThePage()
    {
        QFETCH(QRectF, button);
        QTEST(HudRules::clickableArea(button.x(), button.y(), button.width(), button.height()), "area");
    }

    void theConnectionIndicatorNamesTheState_data()
    {
        QTest::addColumn<State>("state");
        QTest::addColumn<int>("attempt");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tone");
        QTest::newRow("connected") << State::Connected << 0 << 0 << "Connected"
                                   << "green";
        QTest::newRow("reconnecting") << State::Reconnecting << 3 << 0 << "Reconnecting (attempt 3)..."
                                      << "amber";
        // The codes 4001 to 4003 have wording of their own, which replaces the reason passed in.
        QTest::newRow("signed out") << State::Refused << 0 << 4001 << "Disconnected: signed out"
                                    << "rose";
        QTest::newRow("finished") << State::Refused << 0 << 4002 << "Disconnected: session finished"
                                  << "rose";
        QTest::newRow("not yours") << State::Refused << 0 << 4003 << "Disconnected: session not yours"
                                   << "rose";
        // With code 0 the reason itself is shown.
        QTest::newRow("ours") << State::Refused << 0 << 0 << "Disconnected: the reason"
                              << "rose";
    }
    void theConnectionIndicatorNamesTheState()
    {
        QFETCH(State, state);
        QFETCH(int, attempt);
        QFETCH(int, code);
        // Every row passes the same reason, so a row whose text lacks it shows that the state or
        // the code took precedence. The tone is worked out from the state alone.
        QTEST(HudRules::connectionText(int(state), attempt, code, QStringLiteral("the reason")), "text");
        QTEST(HudRules::connectionTone(int(state)), "tone");
    }

    // The order of preference is transcript entries, then the question history, then the question
    // and answer on screen, then nothing. The test fills these sources from the weakest to the
    // strongest, so each step has to override the one before.
    void theSavedTranscriptFollowsTheFirstRuleThatApplies()
    {
        realtime::TranscriptModel transcript;
        realtime::QAHistoryModel history;
        // Nothing at all, then only a shown question.
        QCOMPARE(HudRules::sessionTranscript(&transcript, &history, {}, {}), QString());
        // Half a pair is enough: a missing answer leaves the candidate's line blank, and a missing
        // question gets a general title.
        QCOMPARE(HudRules::sessionTranscript(&transcript, &history, QStringLiteral("Why us?"), {}),
            QStringLiteral("Interviewer: Why us?\nCandidate: "));
        QCOMPARE(HudRules::sessionTranscript(&transcript, &history, {}, QStringLiteral("Because")),
            QStringLiteral("Interviewer: Interview Question\nCandidate: Because"));

        history.append({ "1", "Q1", "A1", "10:00", "Audio 10:00" });
        history.append({ "2", "Q2", "A2", "10:05", "Chat 10:05" });
        // Rows count from zero, so latency and stories belong to Q2 and the first entry stays
        // without them.
        history.setLatency(1, QStringLiteral("first word 0.41 s"));
        history.setStories(1, { { QStringLiteral("s1"), QStringLiteral("Billing migration") } });
        // The question passed as shown is ignored once the history has entries. Pairs are
        // separated by a blank line.
        QCOMPARE(HudRules::sessionTranscript(&transcript, &history, QStringLiteral("shown"), {}),
            QStringLiteral("Interviewer: Q1\nCandidate: A1\n\nInterviewer: Q2\nCandidate: A2"));
        const QVariantList suggestions = HudRules::suggestions(&history);
        QCOMPARE(suggestions.size(), 2);
        QCOMPARE(suggestions.at(1).toMap(),
            (QVariantMap { { "question", "Q2" }, { "answer", "A2" }, { "timestamp", "10:05" },
                { "sourceType", "Chat 10:05" }, { "latency", "first word 0.41 s" },
                { "stories",
                    QVariantList { QVariantMap { { "id", "s1" }, { "title", "Billing migration" } } } } }));
        // Unset extras are left out of the map altogether, not stored as empty values.
        QVERIFY(!suggestions.at(0).toMap().contains(QStringLiteral("latency")));
        QVERIFY(!suggestions.at(0).toMap().contains(QStringLiteral("stories")));

        // A question the model failed on keeps its question, and its failure is no answer.
        history.append({ "3", "Q3", {}, "10:09", "Audio 10:09" });
        // The last argument marks the text as a failure. The entry then drops out of the
        // suggestions, which stay at two, and the saved text has Q3 without a candidate line.
        history.setAnswer(2, QStringLiteral("⚠️ The model is unavailable."), true);
        QCOMPARE(HudRules::suggestions(&history).size(), 2);
        QCOMPARE(HudRules::sessionTranscript(&transcript, &history, {}, {}),
            QStringLiteral(
                "Interviewer: Q1\nCandidate: A1\n\nInterviewer: Q2\nCandidate: A2\n\nInterviewer: Q3"));

        // These entries cover the clean-up: outer spaces are trimmed, a blank entry is skipped,
        // You becomes Candidate, an empty speaker counts as Interviewer, and an empty time leaves
        // out the brackets. Once they exist, the history no longer appears.
        transcript.append({ "a", "  Tell me about you ", true, "Interviewer", "10:00" });
        transcript.append({ "b", "   ", true, "You", "10:01" });
        transcript.append({ "c", "I build things", true, "You", "10:01" });
        transcript.append({ "d", "Great", true, "", "" });
        QCOMPARE(HudRules::sessionTranscript(&transcript, &history, {}, {}),
            QStringLiteral("[10:00] Interviewer: Tell me about you\n[10:01] Candidate: I build "
                           "things\nInterviewer: Great"));
    }

    void eachToastEmptiesTheSlotThreeSecondsAfterItWasShown()
    {
        ToastSlot toast;
        // Connected before the first show, so that the first change is counted too.
        QSignalSpy changes(&toast, &ToastSlot::textChanged);
        toast.show(QStringLiteral("first"));
        QTest::qWait(1000);
        toast.show(QStringLiteral("second"));
        QCOMPARE(toast.text(), QStringLiteral("second"));
        // The first toast's timer is not cancelled: it empties the slot under the second.
        QTRY_COMPARE_WITH_TIMEOUT(toast.text(), QString(), ToastSlot::shownMs + 3000);
        // One change for each toast and one for the emptying; replacing the text does not pass
        // through an empty slot.
        QCOMPARE(changes.count(), 3);
    }

    void theKeyboardTable_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<Action>("action");
        // Qt reports the Command key on macOS as ControlModifier and the Ctrl key elsewhere, so
        // these rows stand for both.
        const Qt::KeyboardModifiers cmd = Qt::ControlModifier;
        const Qt::KeyboardModifiers cmdShift = Qt::ControlModifier | Qt::ShiftModifier;
        QTest::newRow("Cmd+Enter") << int(Qt::Key_Return) << cmd << Action::ToggleAnswer;
        // Qt gives the keypad's Enter a key code of its own, so it needs its own row beside
        // Return.
        QTest::newRow("Cmd+keypad Enter") << int(Qt::Key_Enter) << cmd << Action::ToggleAnswer;
        QTest::newRow("Cmd+J") << int(Qt::Key_J) << cmd << Action::ToggleAnswer;
        QTest::newRow("Meta+J") << int(Qt::Key_J) << Qt::KeyboardModifiers(Qt::MetaModifier)
                                << Action::ToggleAnswer;
        QTest::newRow("Cmd+Shift+S") << int(Qt::Key_S) << cmdShift << Action::Screenshot;
        // Shift matters for S and Backspace but not for K: S does nothing without it, Backspace
        // clears the answer instead of the transcript, and K does the same either way.
        QTest::newRow("Cmd+S") << int(Qt::Key_S) << cmd << Action::None;
        QTest::newRow("Cmd+K") << int(Qt::Key_K) << cmd << Action::ToggleAsk;
        QTest::newRow("Cmd+Shift+K") << int(Qt::Key_K) << cmdShift << Action::ToggleAsk;
        QTest::newRow("Cmd+Shift+Backspace") << int(Qt::Key_Backspace) << cmdShift << Action::ClearTranscript;
        QTest::newRow("Cmd+Backspace") << int(Qt::Key_Backspace) << cmd << Action::ClearAnswer;
        QTest::newRow("Cmd+Left") << int(Qt::Key_Left) << cmd << Action::PreviousQuestion;
        QTest::newRow("Cmd+Right") << int(Qt::Key_Right) << cmd << Action::NextQuestion;
        // Without a modifier the keys give no action, so they remain usable for typing and
        // deleting text.
        QTest::newRow("plain K") << int(Qt::Key_K) << Qt::KeyboardModifiers() << Action::None;
        QTest::newRow("plain Backspace") << int(Qt::Key_Backspace) << Qt::KeyboardModifiers() << Action::None;
    }
    void theKeyboardTable()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QTEST(HudShortcuts::actionFor(key, modifiers), "action");
    }
};

QTEST_MAIN(TestLiveHudRules)
#include "tst_livehudrules.moc"
