// The desktop program's requests to the portal and the assistant service,
// made by its own ApiClient and outbox, answered by the real lumivale-server:
// both sides must agree on every address, header, field and status.

#include "tests/e2e/DesktopAgainstServer.h"
#include "tests/support/LogCapture.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace lumivale;
using namespace lumivale::test;

namespace {

// Checks both ends of each exchange: a test makes a request through the client, waits for the
// reply, and then compares the reply with what the server stores, lists or logs. One server, one
// account and its token are set up by initTestCase and shared by the tests, which QtTest runs in
// the order they are declared. That order matters, since the session test expects exactly the two
// sessions it creates, so no earlier test may leave an open one behind. The last test stops and
// restarts both server and client, and a test added after it would run against the restarted pair.
constexpr int Answered = DesktopAgainstServer::answerMs;

// The company name is padded with spaces on purpose: "  Globex " must be stored as "Globex". Empty
// ids stand for a session without a resume or document.
QVariantMap creationFields(const QString &company, const QString &resumeId, const QString &documentId)
{
    return { { "company_name", "  " + company + " " }, { "role", "Backend Engineer" },
        { "job_link", "https://jobs.example.org/42" },
        { "job_description", "Build and run the storage layer." }, { "resume_id", resumeId },
        { "document_id", documentId }, { "language", "German" }, { "model", "chatgpt" },
        { "ai_instructions", "Keep it short." } };
}

// The key sourceType is the program's own; the session test reads the same value back from the
// server under "source".
QVariantList oneSuggestion()
{
    return { QVariantMap { { "question", "Why caching?" }, { "answer", "Latency." }, { "timestamp", "14:05" },
        { "sourceType", "Audio 14:05" } } };
}

// Keeps the order of the records, so comparisons check order too. A record without an id gives an
// empty string and is not dropped.
QStringList idsOf(const QVariantList &records)
{
    QStringList ids;
    for (const QVariant &record : records)
        ids << record.toMap().value("id").toString();
    return ids;
}

} // namespace

class E2ePortalTest : public QObject {
    Q_OBJECT

private:
    DesktopAgainstServer m_e2e;
    QString m_token;

    // Asks for the client anew at each call, because the last test stops the client and starts it
    // again; a kept reference could outlive its client.
    ApiClient &api() { return m_e2e.client().apiClient(); }

    // A timeout or an error gives a list holding one string, not an empty list, so a failed
    // request cannot pass for "no sessions" where a test expects none.
    QVariantList listedSessions()
    {
        ReplyRecorder<Result<QVariantList>> fetched;
        api().fetchSessions(m_token, fetched.context(), fetched.record());
        return fetched.wait(Answered) && fetched.first() ? *fetched.first() : QVariantList { "no answer" };
    }

    // The pattern may match anywhere in a line. The count covers all the output the server helper
    // returns, so a caller interested only in new requests takes a count beforehand and subtracts
    // it.
    qsizetype serverLogLines(const QString &pattern)
    {
        return QString::fromUtf8(m_e2e.server().output())
            .split(u'\n')
            .filter(QRegularExpression(pattern))
            .size();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_e2e.startServer(), qPrintable(m_e2e.server().why()));
        m_token = m_e2e.signUp(QStringLiteral("ada@example.org"));
        // Two dots mean three parts: header, claims and signature. The tampering test relies on
        // this, as it picks the part to change by its index.
        QVERIFY2(m_token.count(u'.') == 2, qPrintable(m_token));
        // What the program does with the token of a sign-in link.
        m_e2e.startClient().signedInToken().saveAuthToken(m_token);
    }

    void tokenCheckAcceptsOnlyTheServersOwnTokens_data()
    {
        // Index of the token part to change, counted from 0, so 1 is the claims and 2 the
        // signature; -1 leaves the token as it was signed.
        QTest::addColumn<int>("changedPart");
        QTest::addColumn<bool>("valid");
        QTest::newRow("as signed") << -1 << true;
        QTest::newRow("claims changed") << 1 << false;
        QTest::newRow("signature changed") << 2 << false;
    }

    void tokenCheckAcceptsOnlyTheServersOwnTokens()
    {
        QFETCH(int, changedPart);
        QFETCH(bool, valid);
        ReplyRecorder<ApiClient::TokenVerdict> verified;
        api().verifyToken(changedPart < 0 ? m_token : tamperedToken(m_token, changedPart), verified.context(),
            verified.record());
        // A refused token must still bring a verdict: a missing reply fails here and is not taken
        // for valid == false.
        QVERIFY(verified.wait(Answered));
        QCOMPARE(verified.first().valid, valid);
    }

    void practiceRequestsAreAnsweredByTheModel()
    {
        ReplyRecorder<std::optional<QStringList>> questions;
        ReplyRecorder<Result<QVariantMap>> evaluation;
        ReplyRecorder<ApiClient::IdealAnswer> ideal;
        api().generateQuestions(
            QStringLiteral("Backend Engineer"), m_token, true, questions.context(), questions.record());
        api().evaluateResponse(QStringLiteral("Backend Engineer"),
            QStringLiteral("Tell me about a hard bug."), QStringLiteral("A race in the cache."), m_token,
            evaluation.context(), evaluation.record());
        api().fetchIdealAnswer(QStringLiteral("Backend Engineer"), QStringLiteral("Why this team?"), m_token,
            ideal.context(), ideal.record());

        // The three requests run at the same time and share one time limit; the sum reaches 3 when
        // each recorder holds its reply.
        QTRY_COMPARE_WITH_TIMEOUT(questions.size() + evaluation.size() + ideal.size(), 3, Answered);
        // With no questions, value_or makes this an ordinary failed comparison instead of reading
        // an empty optional.
        QCOMPARE(questions.first().value_or(QStringList()),
            QStringList({ "Tell me about a hard bug.", "Why this team?" }));
        // Has to come before the dereference below, which needs a result that holds a value.
        QVERIFY2(evaluation.first(), qPrintable(evaluation.first().error()));
        const QVariantMap scored = *evaluation.first();
        QCOMPARE(scored.value("score").toDouble(), 7.5);
        QCOMPARE(scored.value("star_breakdown").toMap().value("result").toString(), "Missing numbers.");
        QCOMPARE(scored.value("feedback").toString(), "Quantify the result.");
        QCOMPARE(ideal.first().text.value_or(QString()), "In my last role I cut p99 latency by 40%.");
    }

    // The model fails: the server answers an error status, and the program
    // keeps its own questions and shows its built-in evaluation, but no
    // built-in ideal answer (the service was reached).
    void practiceFailuresLeaveTheProgramsFallbacks()
    {
        ReplyRecorder<std::optional<QStringList>> noQuestions;
        ReplyRecorder<Result<QVariantMap>> noEvaluation;
        ReplyRecorder<ApiClient::IdealAnswer> noIdeal;
        api().generateQuestions(
            QStringLiteral("Failing"), m_token, true, noQuestions.context(), noQuestions.record());
        api().evaluateResponse(QStringLiteral("Failing"), QStringLiteral("Q?"), QStringLiteral("A."), m_token,
            noEvaluation.context(), noEvaluation.record());
        api().fetchIdealAnswer(
            QStringLiteral("Failing"), QStringLiteral("Q?"), m_token, noIdeal.context(), noIdeal.record());

        // Failures are delivered as replies as well, without a value, so the count still has to
        // reach 3.
        QTRY_COMPARE_WITH_TIMEOUT(noQuestions.size() + noEvaluation.size() + noIdeal.size(), 3, Answered);
        QVERIFY(!noQuestions.first() && !noEvaluation.first() && !noIdeal.first().text);
        QCOMPARE(noIdeal.first().showFallback, false);
    }

    // Uses two sessions so that completing one and deleting the other shows that each operation
    // leaves its neighbour alone. The exact list comparisons need an account with no earlier
    // uploads or sessions.
    void sessionGoesFromCreationThroughCompletionToDeletion()
    {
        const QString oldCv = m_e2e.upload("/api/resumes", m_token,
            { { "title", "Old CV" }, { "file_name", "old.txt" }, { "text", "Ran a bakery." } });
        const QString currentCv = m_e2e.upload("/api/resumes", m_token,
            { { "title", "Current CV" }, { "file_name", "cv.txt" }, { "text", "Kept the build green." },
                { "is_active", true } });
        const QString brief = m_e2e.upload("/api/documents", m_token,
            { { "title", "Brief" }, { "file_name", "brief.txt" }, { "text", "Team notes." },
                { "category", "notes" } });
        QVERIFY(!oldCv.isEmpty() && !currentCv.isEmpty() && !brief.isEmpty());

        // The creation form's lists, with the stored token.
        using Listed = std::pair<QVariantList, QString>;
        ReplyRecorder<Listed> resumes;
        ReplyRecorder<Listed> documents;
        api().fetchResumes({}, resumes.context(), resumes.record());
        api().fetchDocuments({}, documents.context(), documents.record());
        QTRY_VERIFY_WITH_TIMEOUT(resumes.size() == 1 && documents.size() == 1, Answered);
        QCOMPARE(idsOf(resumes.first().first), QStringList({ oldCv, currentCv }));
        // The second member is a single id: that of the resume uploaded with is_active, although
        // it comes last in the list.
        QCOMPARE(resumes.first().second, currentCv);
        QCOMPARE(idsOf(documents.first().first), QStringList { brief });
        QCOMPARE(documents.first().second, brief);

        const QString linked = m_e2e.createSession(creationFields("Globex", currentCv, brief));
        QVariantMap practice = creationFields("Initech", {}, {});
        // creationFields sets no session_type, so only this session is marked as practice; the
        // mode check in the list below depends on it.
        practice.insert("session_type", "mock");
        const QString bare = m_e2e.createSession(practice);
        QVERIFY(!linked.isEmpty() && !bare.isEmpty());
        const QJsonObject stored = m_e2e.serverSession(m_token, linked);
        QCOMPARE(stored.value("company_name").toString(), "Globex");
        QCOMPARE(stored.value("resume_id").toString(), currentCv);
        QCOMPARE(stored.value("document_id").toString(), brief);
        QCOMPARE(stored.value("language").toString(), "German");
        QCOMPARE(stored.value("model").toString(), "chatgpt");
        // Not among the creation fields above, so this value is filled in on the way to the stored
        // record.
        QCOMPARE(stored.value("save_transcript").toBool(), true);
        QCOMPARE(stored.value("status").toString(), "not_started");
        // The empty id must be stored as a JSON null. A missing field would fail too, because an
        // undefined QJsonValue is not null.
        QVERIFY(m_e2e.serverSession(m_token, bare).value("resume_id").isNull());

        // Listed as the session list shows them; the practice one must open practice mode.
        const QVariantList untouched = listedSessions();
        // Checked before the loop, which would pass without comparing anything on an empty list.
        QCOMPARE(untouched.size(), 2);
        for (const QVariant &listed : untouched) {
            const QVariantMap record = listed.toMap();
            QCOMPARE(record.value("status").toString(), "not_started");
            const bool isPractice = record.value("id") == bare;
            QCOMPARE(record.value("company_name").toString(), isPractice ? "Initech" : "Globex");
            // Works in both directions: the practice session must mention "mock" and the other one
            // must not.
            QCOMPARE(record.value("mode").toString().contains("mock", Qt::CaseInsensitive), isPractice);
        }

        std::optional<QVariantMap> fetched;
        api().fetchSession(
            linked, m_token, &api(), [&](const std::optional<QVariantMap> &record) { fetched = record; });
        // A reply without a record leaves fetched empty, so a failed fetch shows up as this wait
        // running out.
        QTRY_VERIFY_WITH_TIMEOUT(fetched.has_value(), Answered);
        const QVariantMap record = *fetched;
        QCOMPARE(record.value("id").toString(), linked);
        QCOMPARE(record.value("role").toString(), "Backend Engineer");
        QCOMPARE(record.value("job_description").toString(), "Build and run the storage layer.");

        // The spy must exist before the session is completed, or it could miss a delivery.
        QSignalSpy delivered(&api(), &ApiClient::pendingSaveDelivered);
        api().completeLiveSession(linked, m_token, 1400, "14:05 Interviewer: Why caching?", oneSuggestion());
        // Two deliveries for one completed session: the save itself and the request that starts
        // the notes.
        QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 2, Answered);
        QVERIFY(m_e2e.outbox().isEmpty(QDir::Files));
        QCOMPARE(idsOf(listedSessions()), QStringList { bare });
        const QJsonObject completed = m_e2e.serverSession(m_token, linked);
        QCOMPARE(completed.value("status").toString(), "completed");
        // 1400 ms is stored as 1 s. Together with the 61600 ms that become 62 s in the next test,
        // this pins rounding to the nearest second: rounding up would give 2 here, cutting off
        // would give 61 there.
        QCOMPARE(completed.value("duration_seconds").toInt(), 1);
        QCOMPARE(completed.value("transcript").toString(), "14:05 Interviewer: Why caching?");
        QCOMPARE(completed.value("ai_suggestions").toArray().first().toObject().value("source").toString(),
            "Audio 14:05");
        // Delivery only means the request was accepted; the notes are written afterwards, so the
        // server is asked repeatedly until they are ready.
        QTRY_COMPARE_WITH_TIMEOUT(m_e2e.serverSession(m_token, linked).value("notes_status").toString(),
            QString("ready"), Answered);

        api().deleteSession(bare, m_token);
        // The delete call hands back no reply here, so its effect is awaited on the server, where
        // the session must turn into a 404.
        QTRY_COMPARE_WITH_TIMEOUT(
            m_e2e.serverApi("GET", "/api/sessions/" + bare, m_token).status, 404, Answered);
        QCOMPARE(listedSessions(), QVariantList());
    }

    // The portal is down when the session ends: the save waits on disk and
    // reaches the portal, once, when the program next starts.
    void saveMadeWhileThePortalIsDownArrivesOnceAfterRestart()
    {
        const QString id = m_e2e.createSession(creationFields("Hooli", {}, {}));
        QVERIFY(!id.isEmpty());
        // Comes after the creation, which needs the server, and before the save, which must find
        // it gone.
        QCOMPARE(m_e2e.server().stop(), 0);

        {
            LogCapture log;
            api().completeLiveSession(id, m_token, 61600, "14:05 Interviewer: Why Hooli?", oneSuggestion());
            // Both requests must have failed before the outbox is examined, hence a wait for each
            // warning.
            QTRY_VERIFY_WITH_TIMEOUT(
                log.mentions("warning: [InterviewHUD] Web session save error:"), Answered);
            QTRY_VERIFY_WITH_TIMEOUT(
                log.mentions("warning: [InterviewHUD] AI notes generation trigger error:"), Answered);
        }
        const QStringList kept = m_e2e.outbox().entryList(QDir::Files);
        // One entry for the session save and one for the notes request.
        QCOMPARE(kept.size(), 2);
        for (const QString &name : kept) {
            QFile entry(m_e2e.outbox().filePath(name));
            QVERIFY(entry.open(QIODevice::ReadOnly));
            // The sign-in token must not be written to disk with a waiting save.
            QVERIFY2(!entry.readAll().contains(m_token.toUtf8()), qPrintable(name));
        }

        // The old client goes before the server returns, so that it cannot retry by itself; the
        // delivery must then come from the newly started client.
        m_e2e.stopClient();
        QVERIFY2(m_e2e.startServer(), qPrintable(m_e2e.server().why()));
        // The trailing 2\d\d counts only requests answered with a success status.
        const QString patch = "PATCH /api/sessions/" + id + " 2\\d\\d";
        const QString notes = "POST /api/sessions/" + id + "/ai 2\\d\\d";
        // Taken before the client starts, so that the differences at the end count only what the
        // new client sends.
        const qsizetype patchesBefore = serverLogLines(patch);
        const qsizetype notesBefore = serverLogLines(notes);

        m_e2e.startClient();
        QTRY_VERIFY_WITH_TIMEOUT(m_e2e.outbox().isEmpty(QDir::Files), Answered);
        QTRY_COMPARE_WITH_TIMEOUT(
            m_e2e.serverSession(m_token, id).value("notes_status").toString(), QString("ready"), Answered);
        const QJsonObject saved = m_e2e.serverSession(m_token, id);
        QCOMPARE(saved.value("status").toString(), "completed");
        QCOMPARE(saved.value("duration_seconds").toInt(), 62);
        QCOMPARE(saved.value("transcript").toString(), "14:05 Interviewer: Why Hooli?");
        QCOMPARE(saved.value("ai_suggestions").toArray().size(), 1);
        QCOMPARE(saved.value("notes").toString(), "Summary: the candidate explained the cache design.");
        // A difference of 1 means the save arrived exactly once; a repeated send would give 2, a
        // lost one 0.
        QCOMPARE(serverLogLines(patch) - patchesBefore, 1);
        QCOMPARE(serverLogLines(notes) - notesBefore, 1);
    }
};

QTEST_MAIN(E2ePortalTest)
#include "tst_e2e_portal.moc"
