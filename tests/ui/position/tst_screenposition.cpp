/*
 * Drives a ScreenPositionState against a scripted shell and checks the monitor list it shows, the
 * commands it sends and the messages it displays. A test puts replies into m_commands under the
 * command's name, acts on the panel, then reads the result through the model's roles, the message,
 * or the recorded calls. The scripted services live as long as the test object, so init() empties
 * them and builds a new panel before each test and each data row. Commands and messages are
 * checked straight after an action, while the clearing of a message needs the event loop to run.
 */
#include "tests/support/LogCapture.h"
#include "tests/support/ScreenServices.h"
#include "ui/position/ScreenPositionState.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace lumivale;

namespace {

// Builds one entry of the shell's monitor list. Position and scale are the same for all entries,
// so the tests can tell monitors apart by name, size and the current flag alone.
QJsonObject monitor(const QString &name, int width, int height, bool current)
{
    return { { "name", name }, { "x", 0 }, { "y", 0 }, { "width", width }, { "height", height },
        { "scale_factor", 1 }, { "is_current", current } };
}

} // namespace

class ScreenPositionTest : public QObject {
    Q_OBJECT

    ScreenServices m_services;
    // A reference into m_services, so it must stay declared after it: members are initialised in
    // declaration order.
    ScriptedCommands &m_commands = m_services.commands;
    // Declared after m_services and so destroyed before it, because the panel holds a pointer to
    // that object's window manager.
    std::unique_ptr<ScreenPositionState> m_panel;

    QVariant monitorData(int row, int role) { return m_panel->monitors()->index(row, 0).data(role); }

private slots:
    void init()
    {
        // Emptied before the panel is made, so the recorded calls cover everything this panel
        // sends, including anything sent while it is being set up.
        m_commands.replies.clear();
        m_commands.calls.clear();
        m_panel = std::make_unique<ScreenPositionState>();
        m_panel->setProperty("windowManager", QVariant::fromValue(&m_services.windowManager));
    }

    void failingShellGivesOneFallbackDisplayAndAutoFollowOn()
    {
        LogCapture log;
        // The monitor list has no scripted reply here, since init() emptied the replies. The panel
        // must still offer one current display, and auto-follow must read as on when its state
        // cannot be fetched.
        m_commands.replies.insert("get_auto_follow_screen", CommandReply::failure("down"));
        m_panel->reload();
        QCOMPARE(m_panel->monitors()->rowCount(), 1);
        QCOMPARE(monitorData(0, MonitorListModel::NameRole), QVariant("Main Display (Screen 1)"));
        QCOMPARE(monitorData(0, MonitorListModel::SizeTextRole), QVariant("1920 × 1080"));
        QCOMPARE(monitorData(0, MonitorListModel::IsCurrentRole), QVariant(true));
        QVERIFY(m_panel->autoFollow());
        QVERIFY(!m_panel->canCycle());
    }

    void monitorsAsTheShellReportsThem()
    {
        // The second monitor has no name, so its label must come from its place in the list: row 1
        // gives "Screen 2", while its monitor index stays 1.
        m_commands.replies.insert("get_available_monitors",
            CommandReply(QJsonArray { monitor("DUMMY0", 1920, 1080, false), monitor("", 1280, 1024, true) }));
        m_commands.replies.insert("get_auto_follow_screen", CommandReply(false));
        // Attached before reload(), so the model's signals are checked while the list changes from
        // its first state to the reported one.
        QAbstractItemModelTester tester(
            m_panel->monitors(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_panel->reload();
        QVERIFY(m_panel->canCycle());
        QVERIFY(!m_panel->autoFollow());
        QCOMPARE(monitorData(1, MonitorListModel::NameRole), QVariant("Screen 2"));
        QCOMPARE(monitorData(1, MonitorListModel::SizeTextRole), QVariant("1280 × 1024"));
        QCOMPARE(monitorData(1, MonitorListModel::IsCurrentRole), QVariant(true));
        QCOMPARE(monitorData(1, MonitorListModel::MonitorIndexRole), QVariant(1));

        // The same list again redraws nothing.
        QSignalSpy reset(m_panel->monitors(), &QAbstractItemModel::modelReset);
        m_panel->reload();
        QCOMPARE(reset.size(), 0);
    }

    void actionsCallTheShellAndSayWhatHappened_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QString>("message");
        // Switching auto-follow is one command. The moves below also fetch the monitor list
        // afterwards, because the current screen may have changed.
        QTest::newRow("auto-follow off")
            << "follow-off" << QStringList { "set_auto_follow_screen" } << "Auto-follow display disabled";
        QTest::newRow("bring to cursor")
            << "cursor" << QStringList { "move_to_cursor_screen", "get_available_monitors" }
            << "Moved to active screen";
        QTest::newRow("cycle") << "cycle" << QStringList { "cycle_screen", "get_available_monitors" }
                               << "Switched screen";
        QTest::newRow("a monitor") << "monitor" << QStringList { "move_to_monitor", "get_available_monitors" }
                                   << "Moved to Screen 2";
        QTest::newRow("a position") << "position" << QStringList { "set_screen_position" }
                                    << "Positioned at top right";
    }

    void actionsCallTheShellAndSayWhatHappened()
    {
        QFETCH(QStringList, commands);
        QFETCH(QString, message);
        QFETCH(QString, action);
        LogCapture log;
        if (action == "follow-off")
            m_panel->setAutoFollow(false);
        else if (action == "cursor")
            m_panel->bringToCursor();
        else if (action == "cycle")
            m_panel->cycle();
        else if (action == "monitor")
            m_panel->moveToMonitor(1);
        else
            m_panel->choosePosition("top-right");
        // The whole list is compared in order. As init() cleared the calls before making the
        // panel, this also shows that handing it the window manager sent no command.
        QCOMPARE(commandNames(m_commands), commands);
        QCOMPARE(m_panel->message(), message);
        // The message must go away by itself. Ten seconds is an upper limit for a slow machine,
        // not the time the message is meant to stay.
        QTRY_COMPARE_WITH_TIMEOUT(m_panel->message(), QString(), 10000);
    }

    void aMonitorMoveUsesTheChosenPositionOfThisPanel()
    {
        // No position has been chosen yet, so the move must carry the panel's starting value,
        // "center".
        m_panel->moveToMonitor(1);
        QCOMPARE(m_commands.calls.first().second,
            (QJsonObject { { "monitorIndex", 1 }, { "position", "center" } }));
        m_panel->choosePosition("bottom-right");
        m_panel->moveToMonitor(0);
        // A move is followed by a fetch of the monitor list, so the move itself is the last call
        // but one.
        QCOMPARE(m_commands.calls.last().first, QStringLiteral("get_available_monitors"));
        QCOMPARE(m_commands.calls[m_commands.calls.size() - 2].second,
            (QJsonObject { { "monitorIndex", 0 }, { "position", "bottom-right" } }));
        // A new panel starts again from the centre.
        QCOMPARE(ScreenPositionState().position(), QStringLiteral("center"));
    }

    void anOlderMessageTimerClearsANewerMessage()
    {
        // The first message is due to clear at 1.8 s. The second replaces it at about 1.0 s and
        // would clear at about 3.0 s, but the first timer still fires at 1.8 s and clears it.
        QSignalSpy messages(m_panel.get(), &ScreenPositionState::messageChanged);
        m_panel->choosePosition("bottom-left"); // clears after 1.8 s
        QCOMPARE(m_panel->message(), QStringLiteral("Positioned at bottom left"));
        QTest::qWait(1000);
        m_panel->moveToMonitor(1); // would clear after 2 s
        QCOMPARE(m_panel->message(), QStringLiteral("Moved to Screen 2"));
        QTRY_COMPARE_WITH_TIMEOUT(m_panel->message(), QString(), 10000);
        // Waits past the second timer too: at least 1.8 s plus 2.5 s is well beyond 3.0 s, so an
        // extra change signal would be counted below.
        QTest::qWait(2500);
        // Set, replaced, cleared once by the older timer; the newer one found nothing to clear.
        QCOMPARE(messages.size(), 3);
    }
};

QTEST_MAIN(ScreenPositionTest)
#include "tst_screenposition.moc"
