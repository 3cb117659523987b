/*
 * Tests the session list below its QML: the SessionCards functions by tables of input and expected
 * output, and SessionListState against a scripted portal that records the requests it gets. Each
 * test starts from fresh services and a fresh list; startList() scripts the answer, connects the
 * list to the services, activates it and waits until the first load is over. From there a test
 * acts on the list and judges it by its model, its signals and the number of GET requests for
 * /api/sessions, which stands at 1 after startList(). Quiet loads are told from full ones by the
 * refreshing flag, which a quiet load leaves alone.
 */
#include "tests/support/LogCapture.h"
#include "tests/support/ScreenServices.h"
#include "ui/sessions/SessionCards.h"
#include "ui/sessions/SessionListState.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace lumivale;
using SessionCards::Pointer;

namespace {

// Session "done" is the newest of the three, so if completed sessions were not dropped it would
// head the list. "a" has neither job_description nor save_transcript, which lets the tests see
// what stands in for absent fields.
const QByteArray twoSessions = R"({"sessions":[
    {"id":"a","title":"ACME - Backend Developer","company_name":"ACME","role":"Backend Developer",
     "created_at":"2026-10-02T09:00:00Z","mode":"Mock Interview","resume_id":"r1"},
    {"id":"b","company_name":"Globex","job_description":"Ship the payments API",
     "created_at":"2026-11-20T09:00:00Z","save_transcript":false},
    {"id":"done","company_name":"Old","status":"completed","created_at":"2026-12-01T09:00:00Z"}]})";

// Reads through index() and data() as a view would, so the ids come in the order of the rows on
// screen.
QStringList shownIds(QAbstractItemModel *model)
{
    QStringList ids;
    for (int row = 0; row < model->rowCount(); ++row)
        ids.append(model->index(row, 0).data(SessionListModel::SessionIdRole).toString());
    return ids;
}

} // namespace

class SessionListTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenServices> m_services;
    // Holds pointers into m_services, so it must go first; declared after it, it is also destroyed
    // before it.
    std::unique_ptr<SessionListState> m_list;

    int sessionLoads() const { return m_services->requestsTo("GET", "/api/sessions"); }

    // A list shown with its first load over.
    void startList(const QByteArray &answer = twoSessions)
    {
        // The answer has to be in place before setActive(), as the load may start from there on.
        m_services->portal.respondWith(200, answer);
        // Set by name through the meta-object, as QML would do it. A name that is not a property
        // would not fail here but quietly become a dynamic property.
        m_list->setProperty("api", QVariant::fromValue(&m_services->api));
        m_list->setProperty("windowManager", QVariant::fromValue(&m_services->windowManager));
        m_list->setToken(QStringLiteral("T"));
        m_list->setActive(true);
        QTRY_VERIFY(!m_list->initialLoading());
    }

private slots:
    // Runs before every test function and every data row, so request counts begin at zero each
    // time.
    void init()
    {
        m_services = std::make_unique<ScreenServices>();
        m_list = std::make_unique<SessionListState>();
    }
    void cleanup()
    {
        // The list points into the services, so this order must stay.
        m_list.reset();
        m_services.reset();
    }

    void cardTexts_data()
    {
        // Times at noon UTC fall on the same calendar day in every zone less than twelve hours
        // away, so the expected dates do not hang on where the test runs.
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<QString>("company");
        QTest::addColumn<double>("duration");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("usage");
        QTest::addColumn<bool>("mock");
        QTest::newRow("plain") << "2026-10-02T12:00:00Z"
                               << "acme" << 0.0 << "Interview"
                               << "2 OCT 2026"
                               << "AC"
                               << "Ready to launch" << false;
        // No company gives the badge "CO". 754 seconds are 12.6 minutes and show as 12: minutes
        // are cut, not rounded. The fraction of a second in the time must not spoil the date.
        QTest::newRow("used, mock") << "2026-01-15T12:00:00.123Z"
                                    << "" << 754.0 << "Mock Interview"
                                    << "15 JAN 2026"
                                    << "CO"
                                    << "12m used" << true;
        // 59 seconds cut down to 0 minutes, yet the session counts as used; only a duration of 0
        // reads "Ready to launch". A one-letter company gives a one-letter badge.
        QTest::newRow("one letter, lower-case mode") << "2026-12-24T12:00:00Z"
                                                     << "x" << 59.0 << "mock"
                                                     << "24 DEC 2026"
                                                     << "X"
                                                     << "0m used" << true;
        // A time that cannot be parsed leaves the date empty, and the other texts are not
        // affected.
        QTest::newRow("unreadable date") << "yesterday"
                                         << "Globex" << 0.0 << ""
                                         << ""
                                         << "GL"
                                         << "Ready to launch" << false;
    }

    void cardTexts()
    {
        QFETCH(QString, date);
        QFETCH(QString, badge);
        QFETCH(QString, usage);
        QFETCH(bool, mock);
        QFETCH(QString, createdAt);
        QFETCH(QString, company);
        QFETCH(double, duration);
        QFETCH(QString, mode);
        QCOMPARE(SessionCards::dateText(createdAt), date);
        QCOMPARE(SessionCards::badgeText(company), badge);
        QCOMPARE(SessionCards::usageText(duration), usage);
        QCOMPARE(SessionCards::isMock(mode), mock);
    }

    void searchAndOrder_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("newestFirst");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all, newest first") << "" << true << QStringList { "c", "b", "a" };
        // A search of blanks alone filters nothing.
        QTest::newRow("all, oldest first") << "  " << false << QStringList { "a", "b", "c" };
        // Found by its title: the company of "a" is Initech, so a match on the company name could
        // not pass this row.
        QTest::newRow("title, any case") << "acme" << true << QStringList { "a" };
        QTest::newRow("description") << " PAYMENTS " << true << QStringList { "b" };
        // "c" has this role, but neither its title nor its company contains the word.
        QTest::newRow("role alone is not searched") << "Designer" << true << QStringList {};
    }

    void searchAndOrder()
    {
        QFETCH(QStringList, expected);
        // Given in the order b, a, c, which is neither of the two sorted orders, so a sort that
        // does nothing fails both ways.
        const QVariantList sessions {
            QVariantMap { { "id", "b" }, { "company_name", "Globex" }, { "title", "Globex" },
                { "job_description", "Ship the payments API" }, { "created_at", "2026-11-20T09:00:00Z" } },
            QVariantMap { { "id", "a" }, { "company_name", "Initech" },
                { "title", "ACME - Backend Developer" }, { "created_at", "2026-10-02T09:00:00Z" } },
            QVariantMap { { "id", "c" }, { "company_name", "Umbrella" }, { "title", "Umbrella" },
                { "role", "Designer" }, { "created_at", "2026-12-01T09:00:00.500Z" } },
        };
        QFETCH(QString, search);
        QFETCH(bool, newestFirst);
        QStringList ids;
        for (const QVariant &session : SessionCards::shownSessions(sessions, search, newestFirst))
            ids.append(session.toMap().value("id").toString());
        QCOMPARE(ids, expected);
    }

    // The pull is 0.45 of the distance, after 8 are taken off for a mouse: (50 - 8) * 0.45 = 18.9
    // and (100 - 8) * 0.45 = 41.4, while touch gives 50 * 0.45 = 22.5. At 400 the mouse would
    // reach 176.4 and is held at 65. Upward movement, or a list not at its top, gives 0.
    void pullArithmetic_data()
    {
        QTest::addColumn<double>("distance");
        QTest::addColumn<bool>("touch");
        QTest::addColumn<bool>("atTop");
        QTest::addColumn<double>("pull");
        QTest::newRow("mouse 50") << 50.0 << false << true << 18.9;
        QTest::newRow("mouse 100") << 100.0 << false << true << 41.4;
        QTest::newRow("mouse within its slack") << 8.0 << false << true << 0.0;
        QTest::newRow("mouse far, capped") << 400.0 << false << true << 65.0;
        QTest::newRow("touch 50") << 50.0 << true << true << 22.5;
        QTest::newRow("touch upwards") << -30.0 << true << true << 0.0;
        QTest::newRow("list scrolled") << 100.0 << true << false << 0.0;
    }

    void pullArithmetic()
    {
        QFETCH(double, pull);
        QFETCH(double, distance);
        QFETCH(bool, touch);
        QFETCH(bool, atTop);
        // qFuzzyCompare() measures relative difference and is of no use against 0, which several
        // rows expect; adding 1 to both sides keeps the comparison meaningful.
        QVERIFY(qFuzzyCompare(
            1 + SessionCards::pullDistance(distance, touch ? Pointer::Touch : Pointer::Mouse, atTop),
            1 + pull));
    }

    void firstLoadShowsTheSessionsStillToHold()
    {
        // Made before the load begins, to catch the flag going on as well as off.
        QSignalSpy refreshing(m_list.get(), &SessionListState::refreshingChanged);
        startList();
        // Checks the model now and goes on watching its signals, so the sorting and searching
        // further down are covered too.
        QAbstractItemModelTester tester(
            m_list->sessions(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // November before October: newest first is the order at the start.
        QCOMPARE(shownIds(m_list->sessions()), (QStringList { "b", "a" }));
        QCOMPARE(refreshing.size(), 2); // a full load spins the refresh icon
        QVERIFY(!m_list->showsEmptyText());
        QCOMPARE(m_services->portal.requests().first().header("authorization"), QByteArray("Bearer T"));

        const QModelIndex acme = m_list->sessions()->index(1, 0);
        QCOMPARE(acme.data(SessionListModel::CompanyNameRole), QVariant("ACME"));
        QCOMPARE(acme.data(SessionListModel::DateTextRole), QVariant("2 OCT 2026"));
        QCOMPARE(acme.data(SessionListModel::IsMockRole), QVariant(true));
        QCOMPARE(acme.data(SessionListModel::HasResumeRole), QVariant(true));
        QCOMPARE(acme.data(SessionListModel::HasDocumentRole), QVariant(false));
        // "a" does not mention save_transcript, and absent counts as true; "b" says false
        // outright.
        QCOMPARE(acme.data(SessionListModel::SaveTranscriptRole), QVariant(true));
        const QModelIndex globex = m_list->sessions()->index(0, 0);
        QCOMPARE(globex.data(SessionListModel::JobDescriptionRole), QVariant("Ship the payments API"));
        QCOMPARE(globex.data(SessionListModel::SaveTranscriptRole), QVariant(false));
        // Without a job description the card shows this fixed text.
        QCOMPARE(acme.data(SessionListModel::JobDescriptionRole), QVariant("Interview preparation dossier"));

        m_list->toggleSort();
        // The hint names what the next toggle would do, not the order now shown: the list is
        // oldest first here.
        QCOMPARE(m_list->sortHint(), QStringLiteral("Sort newest first"));
        QCOMPARE(shownIds(m_list->sessions()), (QStringList { "a", "b" }));
        m_list->setSearchText(QStringLiteral("globex"));
        QCOMPARE(shownIds(m_list->sessions()), (QStringList { "b" }));
    }

    void quietReloadOfAnUnchangedListChangesNothing()
    {
        startList();
        m_list->setQuietReloadInterval(100);
        m_list->setActive(false);
        m_list->setActive(true); // restart the timer at its new period
        // Becoming active starts a full load. It has to be over before the spies below are made,
        // or they would count its signals.
        QTRY_VERIFY(!m_list->refreshing());
        const int before = sessionLoads();

        QSignalSpy reset(m_list->sessions(), &QAbstractItemModel::modelReset);
        QSignalSpy refreshing(m_list.get(), &SessionListState::refreshingChanged);
        QSignalSpy error(m_list.get(), &SessionListState::loadErrorChanged);
        QSignalSpy empty(m_list.get(), &SessionListState::showsEmptyTextChanged);
        QSignalSpy pull(m_list.get(), &SessionListState::pullChanged);
        // Silence proves something only if loads did take place, hence the wait for three more
        // before the spies are read.
        QTRY_VERIFY_WITH_TIMEOUT(sessionLoads() >= before + 3, 20000);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(refreshing.size(), 0);
        QCOMPARE(error.size(), 0);
        QCOMPARE(empty.size(), 0);
        QCOMPARE(pull.size(), 0);

        // A change that does arrive is shown.
        m_services->portal.respondWith(200, R"({"sessions":[{"id":"z","company_name":"Zeta"}]})");
        QTRY_COMPARE_WITH_TIMEOUT(shownIds(m_list->sessions()), QStringList { "z" }, 20000);

        // Hidden: no more timed loads.
        m_list->setPageVisible(false);
        // Gives a load already on its way time to be counted; the 500 ms after it would then hold
        // about five periods of the timer.
        QTest::qWait(50);
        const int hidden = sessionLoads();
        QTest::qWait(500);
        QCOMPARE(sessionLoads(), hidden);
    }

    void focusLoadsAreThrottled()
    {
        startList();
        const int before = sessionLoads();
        // Two focuses and a return into view come to one load, as they share the throttle. The
        // load made by startList() does not use it up: the first focus still loads.
        m_list->windowFocused();
        m_list->windowFocused();
        m_list->setPageVisible(false);
        m_list->setPageVisible(true);
        QTRY_COMPARE(sessionLoads(), before + 1);
        // Just past the throttle, so the next focus loads again.
        QTest::qWait(SessionListState::focusThrottleMs + 200);
        m_list->windowFocused();
        QTRY_COMPARE(sessionLoads(), before + 2);
    }

    // The shell's window, focused: its word travels through the bridge to
    // the list, under the same throttle. Shown before the list listens, and
    // another window active meanwhile, it is the focus alone that reloads.
    void windowFocusReloadsQuietly()
    {
        QWindow other;
        m_services->window.show();
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_services->window));
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        other.requestActivate();
        QTRY_VERIFY(other.isActive());
        startList();
        const int before = sessionLoads();
        m_services->window.requestActivate();
        QTRY_VERIFY(m_services->window.isActive());
        QTRY_COMPARE(sessionLoads(), before + 1);
        QVERIFY(!m_list->refreshing());
        // Comes right after the load by focus, so the throttle swallows it. The wait that follows
        // gives a stray request time to arrive before the count is read.
        m_list->windowFocused();
        QTest::qWait(300);
        QCOMPARE(sessionLoads(), before + 1);
    }

    // The HUD seldom gets the focus: the shell's word that the window came
    // into view reloads the list too, and the window says so when shown.
    void windowShownReloadsQuietly()
    {
        startList();
        const int before = sessionLoads();
        // Emitted by hand, to test the list's side alone; the second half checks that the real
        // window causes the same signal.
        emit m_services->windowManager.windowBroughtForward();
        QTRY_COMPARE(sessionLoads(), before + 1);
        QVERIFY(!m_list->refreshing());

        QSignalSpy broughtForward(&m_services->windowManager, &WindowManager::windowBroughtForward);
        m_services->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_services->window));
        QVERIFY(!broughtForward.isEmpty());
    }

    void tokenAndRefreshCounterReload()
    {
        startList();
        QSignalSpy refreshing(m_list.get(), &SessionListState::refreshingChanged);
        m_list->setRefreshCounter(1); // quiet: no spinner
        // The first load and the quiet one.
        QTRY_COMPARE(sessionLoads(), 2);
        QCOMPARE(refreshing.size(), 0);
        m_list->setToken(QStringLiteral("U")); // full
        // Checked without waiting: setToken() turns the flag on before it returns.
        QVERIFY(m_list->refreshing());
        QTRY_COMPARE(sessionLoads(), 3);
        QCOMPARE(m_services->portal.requests().last().header("authorization"), QByteArray("Bearer U"));

        // Appearing with the counter above 0 adds a quiet load to the full one.
        m_list->setActive(false);
        m_list->setActive(true);
        QTRY_COMPARE(sessionLoads(), 5);
    }

    void failedLoadKeepsTheListAndSaysSo_data()
    {
        QTest::addColumn<int>("status"); // 0: nothing listens
        QTest::addColumn<QString>("error");
        QTest::newRow("error status")
            << 500 << "Could not load sessions. The portal answered with status 500.";
        // The body is "<html>" in both rows. With status 500 the message reports the status; with
        // 200 it is the parsing that fails.
        QTest::newRow("unreadable") << 200
                                    << "Could not load sessions. The portal's answer could not be read.";
    }

    void failedLoadKeepsTheListAndSaysSo()
    {
        QFETCH(QString, error);
        QFETCH(int, status);
        startList();
        m_services->portal.respondWith(status, "<html>");
        LogCapture log;
        m_list->reload();
        QTRY_COMPARE(m_list->loadError(), error);
        QTRY_VERIFY(!m_list->refreshing());
        // The sessions of the last good load stay on show beside the error.
        QCOMPARE(shownIds(m_list->sessions()), (QStringList { "b", "a" }));
        QVERIFY(!m_list->showsEmptyText());

        m_services->portal.respondWith(200, R"({"sessions":[]})");
        m_list->reload();
        QTRY_COMPARE(m_list->loadError(), QString());
        // The empty text needs a load that succeeded and brought no sessions; after a failure the
        // error stands in its place.
        QVERIFY(m_list->showsEmptyText());
    }

    void firstLoadFailingShowsTheErrorNotTheEmptyText()
    {
        // A first load that cannot be read still ends initialLoading(), or startList() would wait
        // in vain.
        startList("{broken");
        QVERIFY(!m_list->loadError().isEmpty());
        QVERIFY(!m_list->showsEmptyText());
    }

    void deleteAndLaunch()
    {
        startList();
        QSignalSpy start(m_list.get(), &SessionListState::startSession);
        m_list->openMenu(QStringLiteral("a"));
        m_list->launch(QStringLiteral("a"));
        // Launching closes the menu as well.
        QCOMPARE(m_list->openMenuId(), QString());
        QCOMPARE(start.size(), 1);
        QCOMPARE(start.first().at(0), QVariant("a"));
        // The signal carries the session's data along with its id, under the portal's field names.
        QCOMPARE(start.first().at(1).toMap().value("mode"), QVariant("Mock Interview"));

        m_list->openMenu(QStringLiteral("b"));
        m_list->deleteSession(QStringLiteral("b"));
        QCOMPARE(m_list->openMenuId(), QString());
        // No wait here: the row goes at once, before the portal has answered. The DELETE request
        // is waited for below.
        QCOMPARE(shownIds(m_list->sessions()), QStringList { "a" });
        QTRY_COMPARE(m_services->requestsTo("DELETE", "/api/sessions/b"), 1);
    }

    // The portal goes on listing an ended session until its save has landed.
    void anEndedSessionLeavesTheListAtOnce()
    {
        startList();
        m_services->api.completePracticeSession(QStringLiteral("a"), QStringLiteral("T"), 60000, {});
        // Ending goes through the API object, not the list, and yet the row is gone by the time
        // the call returns.
        QCOMPARE(shownIds(m_list->sessions()), QStringList { "b" });
        m_list->reload();
        QTRY_COMPARE(sessionLoads(), 2);
        QTRY_VERIFY(!m_list->refreshing());
        // The portal answered with "a" as an open session again, so the list itself has to leave
        // out what has been ended.
        QCOMPARE(shownIds(m_list->sessions()), QStringList { "b" });

        // The list made when the screen comes back after End.
        m_list = std::make_unique<SessionListState>();
        // The same services serve the new list, so the knowledge that "a" has ended must outlive
        // the list that was on show at the time.
        startList();
        QCOMPARE(shownIds(m_list->sessions()), QStringList { "b" });
        QSignalSpy start(m_list.get(), &SessionListState::startSession);
        m_list->launch(QStringLiteral("a"));
        // An id that is not on show starts nothing, even though the portal still lists it.
        QCOMPARE(start.size(), 0);
    }

    void createdSessionReloadsAndStartsWhenNamed()
    {
        startList();
        QSignalSpy start(m_list.get(), &SessionListState::startSession);
        m_list->showForm();
        // Without an id the form closes and the list reloads, but there is nothing to start.
        m_list->sessionCreated(QString(), {});
        QVERIFY(!m_list->formShown());
        QTRY_COMPARE(sessionLoads(), 2);
        QCOMPARE(start.size(), 0);

        m_list->sessionCreated(QStringLiteral("n1"), { { "id", "n1" } });
        // Starts at once, without waiting for the reload, and although the portal's answer has no
        // "n1".
        QCOMPARE(start.size(), 1);
        QTRY_COMPARE(sessionLoads(), 3);
    }

    void pullToRefresh()
    {
        startList();
        // The pull is measured from where it began: 60 - 10 = 50, for a mouse 18.9. The move to
        // 110 makes it 100, or 41.4, by which point letting go would refresh.
        m_list->pullStarted(10, false);
        m_list->pullMoved(60, true);
        QVERIFY(qFuzzyCompare(m_list->pullDistance(), 18.9));
        QCOMPARE(m_list->pullText(), QStringLiteral("Pull down to refresh"));
        QVERIFY(m_list->stripShown());
        m_list->pullMoved(110, true);
        QVERIFY(qFuzzyCompare(m_list->pullDistance(), 41.4));
        QCOMPARE(m_list->pullText(), QStringLiteral("Release to refresh"));
        // The icon turns 6 degrees for each unit of pull, 248.4 here.
        QVERIFY(qFuzzyCompare(m_list->pullIconRotation(), 41.4 * 6));
        m_list->pullReleased();
        QCOMPARE(m_list->pullDistance(), 0.0);
        QVERIFY(m_list->refreshing());
        // The pull is back at 0, but the strip stays open at this height while the load runs.
        QCOMPARE(m_list->stripHeight(), 34.0);
        QCOMPARE(m_list->pullText(), QStringLiteral("Checking for updates..."));
        m_list->pullStarted(0, true);
        m_list->pullMoved(100, true); // nothing moves while refreshing
        QCOMPARE(m_list->pullDistance(), 0.0);
        QTRY_VERIFY(!m_list->refreshing());
        // The first load and the one from the release; the pull made during the refresh added
        // none.
        QCOMPARE(sessionLoads(), 2);

        // A short pull only springs back.
        m_list->pullStarted(0, true);
        // By touch 60 * 0.45 = 27, which is short of the point where a release refreshes.
        m_list->pullMoved(60, true);
        m_list->pullReleased();
        QCOMPARE(m_list->pullDistance(), 0.0);
        QVERIFY(!m_list->refreshing());
    }
};

QTEST_MAIN(SessionListTest)
#include "tst_sessionlist.moc"
