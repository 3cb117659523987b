/*
 * Drives a HudApp from outside with links, button actions and service answers, then checks its
 * screen, token, session and error lines. In most tests FakeHudServices holds token checks and
 * session fetches until the test answers them by hand, so the order of answers is chosen exactly.
 * Two subclasses send one of these calls through ApiClient to a loopback server instead, and those
 * tests wait with the QTRY macros. A test sets the stored token before start(), and signIn() packs
 * the common opening: start, valid answer, session list.
 */
#include "client/api/ApiClient.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingHttpServer.h"
#include "tests/ui/FakeHudServices.h"
#include "ui/app/ClientHudServices.h"
#include "ui/app/HudApp.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <memory>

using namespace lumivale;
using Check = HudServices::TokenCheck;

// Lets std::optional<QString> travel through QVariant, which QTest::addColumn and QFETCH use for
// the link table. The macro has to stand at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Gives table rows a typed empty optional, since a bare std::nullopt streamed into a row would not
// have the column's type. LoopbackService also passes this function itself to ApiClient as a
// callable.
std::optional<QString> none()
{
    return std::nullopt;
}
// Wraps a literal in the exact column type. QTestData stores the type that is streamed in, so a
// plain QString would not match a std::optional<QString> column.
std::optional<QString> text(const char *value)
{
    return QString::fromUtf8(value);
}

// These texts are compared whole with what the HUD shows, so a change of wording there has to be
// made here too. This one belongs to tokenCheckError(), the line about a token already in use; the
// other three are expected from pairingError().
const QString uncheckedSignIn
    = QStringLiteral("Could not check your sign-in: the assistant service did not answer.");
const QString refusedLink
    = QStringLiteral("The sign-in link was refused: its token is not valid. Pair again.");
const QString uncheckedLink
    = QStringLiteral("Could not check the sign-in link: the assistant service did not answer.");
const QString cancelledSignIn = QStringLiteral("The sign-in was cancelled.");

// FakeHudServices whose token check asks the assistant service over HTTP.
class HttpCheckedHudServices : public FakeHudServices {
public:
    // Keeps only a reference, so the ApiClient has to outlive this object. The tests ensure it by
    // declaring the LoopbackService first, which is then destroyed last.
    explicit HttpCheckedHudServices(ApiClient &api)
        : m_api(api)
    {
    }
    // Overrides just the token check. Nothing lands in the fake's list of pending checks, so
    // answerCheck() has no part in tests with this class; the answer comes when the HTTP reply or
    // its deadline does.
    void checkToken(const QString &token, QObject *context, TokenChecked done) override
    {
        checkTokenWith(m_api, token, context, std::move(done));
    }

private:
    ApiClient &m_api;
};

// FakeHudServices whose session fetch asks the portal over HTTP.
class HttpFetchingHudServices : public FakeHudServices {
public:
    explicit HttpFetchingHudServices(ApiClient &api)
        : m_api(api)
    {
    }
    // Overrides just the session fetch. Token checks still go to the fake, which is why signIn()
    // works with this class without any HTTP request.
    void fetchSession(
        const QString &sessionId, const QString &token, QObject *context, SessionFetched done) override
    {
        m_api.fetchSession(sessionId, token, context, std::move(done));
    }

private:
    ApiClient &m_api;
};

// A service on loopback that answers every request with `status` and `body`
// (-1: holds the connection and never answers; 0: nobody listens), and the
// HTTP client the HUD uses, giving up on a request after 300 ms.
struct LoopbackService {
    // The members are initialised in their declaration order, whatever the order of this list. The
    // port has to be known before server and address, and network and home have to exist before
    // api, which takes a pointer to the one and the path of the other.
    LoopbackService(int status, const QByteArray &body)
        : port(RecordingHttpServer::unusedPort())
        , server(status ? std::make_unique<RecordingHttpServer>(port) : nullptr)
        , address(RecordingHttpServer::urlFor(port))
        , api({ address, QUrl(), address, QUrl() }, &network, SessionOutbox(home.path()), none)
    {
        // Only status 0 leaves server null, because -1 also counts as true. The port is then known
        // but nobody listens on it, which gives the refused connection.
        if (server)
            server->respondWith([status, body](const RecordingHttpServer::Request &) {
                // With status -1, max() gives 200 and the last field is true, so the reply is held
                // back and the 200 is never seen. With 503 the reply is 503 and the last field is
                // false.
                return RecordingHttpServer::Response { std::max(status, 200), body, status < 0 };
            });
        // The short deadline keeps the rows that never answer quick, well within the five seconds
        // a QTRY macro waits by default. The second deadline is left at its default.
        api.setDeadlines(std::chrono::milliseconds(300), SessionSaveDelivery::defaultDeadline);
    }

    // Kept after construction so that a test can start a server later on the very port the client
    // already points to.
    quint16 port;
    std::unique_ptr<RecordingHttpServer> server;
    QUrl address;
    QTemporaryDir home;
    QNetworkAccessManager network;
    ApiClient api;
};

// The state the HUD put into the sign-in page it opened last.
QString pairingState(const FakeHudServices &services)
{
    // Needs at least one opened page, since last() may not be called on an empty list. Tests
    // therefore call startPairing() before they ask for the state.
    return QUrlQuery(QUrl(services.opened.last())).queryItemValue(QStringLiteral("state"));
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. signIn() is a plain private method so that it is not run as a test itself.
class HudAppTest : public QObject {
    Q_OBJECT

private:
    // A HUD signed in as ada@example.com with token "held".
    void signIn(FakeHudServices &services, HudApp &app)
    {
        // Has to be set before start(), which reads the stored token and asks for its check. The
        // answer then names the account against which later links are compared.
        services.storedToken = QStringLiteral("held");
        app.start();
        services.answerCheck(Check::Valid, QStringLiteral("ada@example.com"));
        QCOMPARE(app.view(), QStringLiteral("session-list"));
    }

private slots:
    void parsesLinks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<std::optional<QString>>("sessionId");
        QTest::addColumn<QString>("action");
        QTest::addColumn<std::optional<QString>>("state");
        // The text after the scheme gives the action, and the parameters give the rest. Columns
        // without a value expect an empty optional, not an empty string.
        QTest::newRow("session link") << "lumivale://start-session?token=T&session_id=S" << text("T")
                                      << text("S") << "start-session" << none();
        QTest::newRow("open") << "lumivale://open?token=T" << text("T") << none() << "open" << none();
        QTest::newRow("no path is open") << "lumivale://?token=T" << text("T") << none() << "open" << none();
        // The slash is kept as part of the action, so "start-session/" is a different action from
        // "start-session". unknownActionChangesNoScreen() relies on this.
        QTest::newRow("trailing slash stays")
            << "lumivale://start-session/?token=T" << text("T") << none() << "start-session/" << none();
        QTest::newRow("action from the query")
            << "lumivale://?action=refresh" << none() << none() << "refresh" << none();
        QTest::newRow("id for session_id")
            << "lumivale://session?id=42" << none() << text("42") << "session" << none();
        // session_id wins although id comes first in the query, so the result is 2 and not 1. The
        // order of the parameters does not decide.
        QTest::newRow("session_id before id")
            << "lumivale://x?id=1&session_id=2" << none() << text("2") << "x" << none();
        // Each value is decoded: %2B becomes a plus sign, %20 a space and %2F a slash. A plus
        // obtained this way must not be turned into a space afterwards.
        QTest::newRow("percent-decoded") << "lumivale://open?token=a%2Bb%20c&session_id=s%2F1"
                                         << text("a+b c") << text("s/1") << "open" << none();
        // There is no host and no action parameter here, yet the action is not "open", because the
        // text start-session occurs elsewhere in the link.
        QTest::newRow("start-session anywhere")
            << "lumivale://?next=start-session" << none() << none() << "start-session" << none();
        // An empty parameter counts as absent. Otherwise a link with "token=" would hand the HUD
        // an empty token to check.
        QTest::newRow("empty token is none")
            << "lumivale://open?token=" << none() << none() << "open" << none();
        QTest::newRow("state") << "lumivale://?token=T&state=abc" << text("T") << none() << "open"
                               << text("abc");
        // The space in the host makes the URL invalid for QUrl, yet token and id still have to be
        // found and decoded: "a%20b" gives "a b", and the raw space in "7 8" stays. The action
        // follows from start-session occurring in the text.
        QTest::newRow("unparsable") << "lumivale://start-session now?token=a%20b&id=7 8" << text("a b")
                                    << text("7 8") << "start-session" << none();
        // An invalid URL without start-session in it falls back to "open", and its state is still
        // read.
        QTest::newRow("unparsable, no session")
            << "lumivale://bad host?token=T&state=s" << text("T") << none() << "open" << text("s");
    }
    void parsesLinks()
    {
        QFETCH(QString, url);
        QFETCH(std::optional<QString>, token);
        QFETCH(std::optional<QString>, sessionId);
        QFETCH(QString, action);
        QFETCH(std::optional<QString>, state);
        const DeepLinkPayload payload = DeepLinkPayload::parse(url);
        QCOMPARE(payload.token, token);
        QCOMPARE(payload.sessionId, sessionId);
        QCOMPARE(payload.action, action);
        QCOMPARE(payload.state, state);
        // The payload keeps the link exactly as received, still encoded, also when it could not be
        // parsed.
        QCOMPARE(payload.rawUrl, url);
    }

    void neverLogsAToken()
    {
        FakeHudServices services;
        HudApp app(services);
        app.start();
        LogCapture log;
        // The second link has a space in its host and so cannot be parsed as a URL. Masking has to
        // work on such raw text as well as on parsed links.
        app.receiveLinks({ QStringLiteral("lumivale://start-session?token=s3cr3t&session_id=S"),
            QStringLiteral("lumivale://bad link?token=s3cr3t&x=1") });
        QVERIFY(log.mentions(QStringLiteral("[DeepLink] Received URLs:")));
        QVERIFY(log.mentions(QStringLiteral("[DeepLink] Extracted payload:")));
        QVERIFY(log.mentions(QStringLiteral("[Lumivale Desktop] Deep link received:")));
        QVERIFY(log.mentions(QStringLiteral("token=***")));
        // Covers everything logged since the capture began: the received URLs, the extracted
        // payload and the app's own line.
        QVERIFY(!log.mentions(QStringLiteral("s3cr3t")));
    }

    void restoresTheStoredToken_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("check"); // -1: no check expected
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("storedAfter");
        // Without a stored token there is nothing to check, so the HUD goes straight to sign-in
        // and never shows the loading view.
        QTest::newRow("none") << "" << -1 << "sign-in"
                              << "";
        QTest::newRow("valid") << "T" << int(Check::Valid) << "session-list"
                               << "T";
        QTest::newRow("rejected") << "T" << int(Check::Rejected) << "sign-in"
                                  << "";
        // No answer is not a rejection: the token stays stored and the user reaches the list, so a
        // start without a network does not sign anyone out.
        QTest::newRow("offline trusts it") << "T" << int(Check::Unanswered) << "session-list"
                                           << "T";
    }
    void restoresTheStoredToken()
    {
        QFETCH(QString, stored);
        QFETCH(int, check);
        QFETCH(QString, view);
        QFETCH(QString, storedAfter);
        FakeHudServices services;
        services.storedToken = stored;
        HudApp app(services);
        app.start();
        // Exactly one sizing is expected at start, before the check is answered, so the loading
        // view already has the full window size.
        QCOMPARE(services.sizes, QList<QSize> { QSize(440, 600) });
        if (check >= 0) {
            QCOMPARE(app.view(), QStringLiteral("loading"));
            services.answerCheck(Check(check));
        }
        QCOMPARE(app.view(), view);
        QCOMPARE(services.storedToken, storedAfter);
    }

    // The stored token's check at start, through the HTTP client to a service
    // on loopback: only a clear no signs out; anything else keeps the user
    // signed in with the error line, until a check again gets a yes.
    void onlyAClearNoSignsOutAtStart_data()
    {
        QTest::addColumn<int>("status"); // 0: nothing listens; -1: takes the request, never answers
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("signedIn");
        // The first six rows cover failures in which the service says nothing about the token:
        // error statuses, silence, a refused connection and a 200 whose body is not JSON. Only the
        // last two, "valid": false and 401, are a clear no.
        QTest::newRow("500") << 500 << QByteArray(R"({"error":"boom"})") << true;
        QTest::newRow("503") << 503 << QByteArray("Service Unavailable") << true;
        QTest::newRow("429") << 429 << QByteArray("{}") << true;
        QTest::newRow("never answers") << -1 << QByteArray() << true;
        QTest::newRow("refused connection") << 0 << QByteArray() << true;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>maintenance</html>") << true;
        QTest::newRow("valid false") << 200 << QByteArray(R"({"valid":false})") << false;
        QTest::newRow("401") << 401 << QByteArray(R"({"error":"expired"})") << false;
    }
    void onlyAClearNoSignsOutAtStart()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, signedIn);

        LoopbackService service(status, body);
        HttpCheckedHudServices services(service.api);
        services.storedToken = QStringLiteral("stored");
        HudApp app(services);
        app.start();
        // The reply, or the 300 ms deadline, arrives through the event loop, so the test has to
        // keep it running while it waits.
        QTRY_VERIFY(!app.loading());

        // A clear no removes the stored token and leaves no error line, because the check did get
        // its answer. There is then nothing to retry.
        if (!signedIn) {
            QCOMPARE(app.view(), QStringLiteral("sign-in"));
            QCOMPARE(services.storedToken, QString());
            QCOMPARE(app.tokenCheckError(), QString());
            return;
        }
        QCOMPARE(app.view(), QStringLiteral("session-list"));
        QCOMPARE(app.token(), QStringLiteral("stored"));
        QCOMPARE(services.storedToken, QStringLiteral("stored"));
        QCOMPARE(app.tokenCheckError(), uncheckedSignIn);

        // The service is back: Retry checks again, the list reloads, the line goes.
        if (!service.server)
            service.server = std::make_unique<RecordingHttpServer>(service.port);
        // For the refused connection the server was only just created on the old port. Checking
        // that it listens keeps a failed bind from looking like a failed retry.
        QVERIFY(service.server->isListening());
        service.server->respondWith(200, R"({"valid":true,"email":"ada@example.com"})");
        const int counter = app.refreshCounter();
        app.retryTokenCheck();
        // The list reloads as soon as Retry is pressed, not when the answer arrives: the counter
        // has already risen while the check is still running.
        QCOMPARE(app.refreshCounter(), counter + 1);
        QVERIFY(app.tokenChecking());
        QTRY_VERIFY(!app.tokenChecking());
        QCOMPARE(app.tokenCheckError(), QString());
        QCOMPARE(app.token(), QStringLiteral("stored"));
    }

    void retryKeepsTheLineUntilAClearAnswer()
    {
        FakeHudServices services;
        services.storedToken = QStringLiteral("held");
        HudApp app(services);
        app.start();
        services.answerCheck(Check::Unanswered);
        QCOMPARE(app.tokenCheckError(), uncheckedSignIn);

        app.retryTokenCheck();
        app.retryTokenCheck(); // one check at a time
        // The second call adds no further check while the first is pending. Two checks here would
        // allow two answers to one press of Retry.
        QCOMPARE(services.checks.size(), 1);
        QCOMPARE(services.checks.first().first, QStringLiteral("held"));
        services.answerCheck(Check::Unanswered);
        QVERIFY(!app.tokenChecking());
        QCOMPARE(app.tokenCheckError(), uncheckedSignIn);
        QCOMPARE(app.view(), QStringLiteral("session-list"));

        // A check answered after a sign-out says nothing about anybody.
        app.retryTokenCheck();
        // Signs out while the check is still pending, so its answer arrives for a token that is no
        // longer in use.
        app.signOut();
        // Puts a marker into the store. If the late rejection were still obeyed it would clear the
        // store, and the comparison below would fail.
        services.storedToken = QStringLiteral("other");
        services.answerCheck(Check::Rejected);
        QCOMPARE(services.storedToken, QStringLiteral("other"));
        QCOMPARE(app.tokenCheckError(), QString());

        // The service, back, says no: signed out.
        FakeHudServices later;
        later.storedToken = QStringLiteral("held");
        HudApp again(later);
        again.start();
        later.answerCheck(Check::Unanswered);
        again.retryTokenCheck();
        later.answerCheck(Check::Rejected);
        QCOMPARE(again.view(), QStringLiteral("sign-in"));
        QVERIFY(later.storedToken.isEmpty());
        QCOMPARE(again.tokenCheckError(), QString());
    }

    // A link's token that arrives while the stored one is still being checked wins.
    void laterTokenWinsTheStartUpRace_data()
    {
        QTest::addColumn<int>("startUpAnswer");
        QTest::newRow("old one rejected late") << int(Check::Rejected);
        QTest::newRow("old one accepted late") << int(Check::Valid);
    }
    void laterTokenWinsTheStartUpRace()
    {
        QFETCH(int, startUpAnswer);
        FakeHudServices services;
        services.storedToken = QStringLiteral("old");
        HudApp app(services);
        app.start();
        services.opened.clear();
        app.startPairing();
        // The link carries the state of the pairing just started, so its token can be taken
        // without a question. Its check now waits behind that of "old".
        app.receiveLinks({ QStringLiteral("lumivale://?token=new&state=") + pairingState(services) });
        // The link's check answers first, then the start-up check.
        services.checks.swapItemsAt(0, 1);
        services.answerCheck(Check::Valid, QStringLiteral("ada@example.com"));
        QCOMPARE(app.token(), QStringLiteral("new"));
        // By now "new" is in use. A late rejection of "old" must not clear the store, and a late
        // acceptance must not bring the old token back.
        services.answerCheck(Check(startUpAnswer), QStringLiteral("old@example.com"));
        QCOMPARE(app.token(), QStringLiteral("new"));
        QCOMPARE(services.storedToken, QStringLiteral("new"));
        QCOMPARE(app.view(), QStringLiteral("session-list"));
    }

    void laterLinkWinsOverAnEarlierOne()
    {
        FakeHudServices services;
        HudApp app(services);
        signIn(services, app);
        // Both links arrive in one batch and belong to the signed-in account, so neither raises a
        // question. The checks are answered in order of arrival, and the later link's token has to
        // be the one that remains.
        app.receiveLinks(
            { QStringLiteral("lumivale://?token=first"), QStringLiteral("lumivale://?token=second") });
        services.answerCheck(Check::Valid, QStringLiteral("ada@example.com"));
        services.answerCheck(Check::Valid, QStringLiteral("ada@example.com"));
        QCOMPARE(app.token(), QStringLiteral("second"));
    }

    void decidesWhoseTokenMayComeIn_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("stateInLink"); // "ours", "foreign" or ""
        QTest::addColumn<int>("check");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("outcome"); // "taken", "asked", "refused", "unchecked"
        QTest::newRow("our pairing") << false << "ours" << int(Check::Valid) << "bob@example.com"
                                     << "taken";
        QTest::newRow("our pairing, service offline") << false << "ours" << int(Check::Unanswered) << ""
                                                      << "taken";
        // No state is needed when the check names the account already signed in. The capitals show
        // that addresses are compared without regard to case.
        QTest::newRow("same account, web Start Session")
            << true << "" << int(Check::Valid) << "ADA@example.com"
            << "taken";
        QTest::newRow("no state, nobody signed in") << false << "" << int(Check::Valid) << "eve@example.com"
                                                    << "asked";
        QTest::newRow("foreign state") << false << "foreign" << int(Check::Valid) << "eve@example.com"
                                       << "asked";
        QTest::newRow("other account") << true << "" << int(Check::Valid) << "eve@example.com"
                                       << "asked";
        // Without an answer the account behind the token is unknown, so a signed-in user is asked
        // rather than switched. The question then has no address to show.
        QTest::newRow("offline, unknown account") << true << "" << int(Check::Unanswered) << ""
                                                  << "asked";
        // With nobody signed in and no state of ours, an unanswered check raises no question; the
        // link is kept for Retry instead.
        QTest::newRow("offline, nobody signed in") << false << "" << int(Check::Unanswered) << ""
                                                   << "unchecked";
        // Our state shows only that the pairing began here. It does not outweigh a clear no from
        // the service.
        QTest::newRow("rejected even with our state") << false << "ours" << int(Check::Rejected) << ""
                                                      << "refused";
    }
    void decidesWhoseTokenMayComeIn()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, stateInLink);
        QFETCH(int, check);
        QFETCH(QString, email);
        QFETCH(QString, outcome);
        FakeHudServices services;
        HudApp app(services);
        if (signedIn) {
            signIn(services, app);
        } else {
            app.start();
        }
        // A pairing is started in every row, so the rows without our state also show that an open
        // pairing alone does not let a token in.
        app.startPairing();
        const QString state = stateInLink == QLatin1String("ours") ? pairingState(services)
            : stateInLink == QLatin1String("foreign")              ? QStringLiteral("f00")
                                                                   : QString();
        app.receiveLinks({ QStringLiteral("lumivale://?token=incoming")
            + (state.isEmpty() ? QString() : QStringLiteral("&state=") + state) });
        QCOMPARE(services.checks.size(), 1);
        QCOMPARE(services.checks.first().first, QStringLiteral("incoming"));
        services.answerCheck(Check(check), email);
        const QString before = signedIn ? QStringLiteral("held") : QString();
        if (outcome == QLatin1String("taken")) {
            QCOMPARE(app.token(), QStringLiteral("incoming"));
            QCOMPARE(services.storedToken, QStringLiteral("incoming"));
            QVERIFY(!app.signInQuestion());
            // Taken unchecked, it says so as a stored one would.
            QCOMPARE(app.tokenCheckError().isEmpty(), check != int(Check::Unanswered));
            return;
        }
        // In the other outcomes neither the token in use nor the stored one may have changed yet.
        // QCOMPARE treats a null and an empty QString as equal, so this holds for nobody signed in
        // too.
        QCOMPARE(app.token(), before);
        QCOMPARE(services.storedToken, before);
        QCOMPARE(app.signInQuestion(), outcome == QLatin1String("asked"));
        QCOMPARE(app.pairingRetryable(), outcome == QLatin1String("unchecked"));
        if (outcome == QLatin1String("refused"))
            QCOMPARE(app.pairingError(), refusedLink);
        if (outcome == QLatin1String("unchecked")) {
            // Retry checks the same link again; a check that answers decides as usual.
            QCOMPARE(app.pairingError(), uncheckedLink);
            // The link's token is kept while Retry is on offer, so the same "incoming" is checked
            // again without a new link.
            app.retryPairing();
            app.retryPairing(); // one check at a time
            QVERIFY(app.pairingChecking());
            QCOMPARE(services.checks.size(), 1);
            QCOMPARE(services.checks.first().first, QStringLiteral("incoming"));
            services.answerCheck(Check::Unanswered);
            QCOMPARE(app.pairingError(), uncheckedLink);
            QVERIFY(!app.pairingChecking());
            app.retryPairing();
            services.answerCheck(Check::Valid, QStringLiteral("eve@example.com"));
            QVERIFY(app.signInQuestion());
            QCOMPARE(app.pairingError(), QString());
            QVERIFY(!app.pairingRetryable());
            // The row has no address because its first check went unanswered. The retry named eve,
            // so the question checked below has to show her address.
            email = QStringLiteral("eve@example.com");
        } else if (outcome != QLatin1String("asked")) {
            // Only "refused" leaves here. "asked" and the retried "unchecked" both go on with an
            // open question, which is then accepted.
            return;
        }
        QCOMPARE(app.signInQuestionEmail(), email);
        app.acceptSignInQuestion();
        QCOMPARE(app.token(), QStringLiteral("incoming"));
        QCOMPARE(services.storedToken, QStringLiteral("incoming"));
        QVERIFY(!app.signInQuestion());
    }

    // A pairing that ends without a sign-in says so until the next one starts;
    // only the browser's answer to a pairing started here can end it.
    void cancelledPairingSaysSo_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("error");
        QTest::newRow("question declined") << "decline" << cancelledSignIn;
        QTest::newRow("browser answers with an error") << "our state" << cancelledSignIn;
        QTest::newRow("error link from a stranger") << "foreign state" << QString();
        QTest::newRow("error link without a state") << "no state" << QString();
    }
    void cancelledPairingSaysSo()
    {
        QFETCH(QString, how);
        QFETCH(QString, error);
        FakeHudServices services;
        HudApp app(services);
        app.start();
        app.startPairing();
        if (how == QLatin1String("decline")) {
            // A token without a state leads to the question even though a pairing is open.
            // Declining it is what ends the pairing.
            app.receiveLinks({ QStringLiteral("lumivale://?token=foreign") });
            services.answerCheck(Check::Valid, QStringLiteral("eve@example.com"));
            app.declineSignInQuestion();
        } else {
            const QString state = how == QLatin1String("our state")
                ? QStringLiteral("&state=") + pairingState(services)
                : how == QLatin1String("foreign state") ? QStringLiteral("&state=f00")
                                                        : QString();
            app.receiveLinks({ QStringLiteral("lumivale://?error=access_denied") + state });
        }
        // An error link carries no token, so it must not start a check. In the declined row the
        // only check has already been answered.
        QVERIFY(services.checks.isEmpty());
        QCOMPARE(app.view(), QStringLiteral("sign-in"));
        QCOMPARE(app.pairingError(), error);
        QVERIFY(!app.pairingRetryable());
        QVERIFY(services.storedToken.isEmpty());
        // A stranger's error link leaves no message, so there is nothing for a new pairing to
        // clear.
        if (error.isEmpty())
            return;
        // startPairing() does nothing during its rest time, so the test waits for that to end.
        // Otherwise the old message would still be there.
        QTRY_VERIFY_WITH_TIMEOUT(!app.pairingBusy(), 10000);
        app.startPairing();
        QCOMPARE(app.pairingError(), QString());
    }

    void pairingStateIsUsedOnce()
    {
        FakeHudServices services;
        HudApp app(services);
        app.start();
        app.startPairing();
        const QString state = pairingState(services);
        // The state is what ties the browser's answer to this pairing, so its length is fixed
        // here: 32 characters.
        QCOMPARE(state.size(), 32);
        app.receiveLinks({ QStringLiteral("lumivale://?token=a&state=") + state });
        services.answerCheck(Check::Valid, QStringLiteral("bob@example.com"));
        QCOMPARE(app.token(), QStringLiteral("a"));
        // The same state again, for another account, is a stranger's link.
        app.receiveLinks({ QStringLiteral("lumivale://?token=b&state=") + state });
        // The account has to differ from bob's. A link for the same account would be taken without
        // any state and would prove nothing about its second use.
        services.answerCheck(Check::Valid, QStringLiteral("eve@example.com"));
        QVERIFY(app.signInQuestion());
        app.declineSignInQuestion();
        QCOMPARE(app.token(), QStringLiteral("a"));
        QCOMPARE(services.storedToken, QStringLiteral("a"));
    }

    void pairingButtonRestsTwoSeconds()
    {
        FakeHudServices services;
        HudApp app(services);
        app.start();
        app.startPairing();
        app.startPairing();
        // The second press falls into the rest time and opens no second page.
        QCOMPARE(services.opened.size(), 1);
        QVERIFY(services.opened.first().startsWith(
            QStringLiteral("http://127.0.0.1:8787/auth/desktop-auth?state=")));
        QVERIFY(app.pairingBusy());
        // Half the rest time is a point where the button must still be resting. The wait below
        // allows far more than the rest, so a slow machine does not fail the test.
        QTest::qWait(HudApp::pairingCooldownMs / 2);
        QVERIFY(app.pairingBusy());
        QTRY_VERIFY_WITH_TIMEOUT(!app.pairingBusy(), 10000);
    }

    void sessionLinkEndsOnTheConnectScreen_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("fetchSucceeds");
        QTest::addColumn<QString>("sessionId");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("mode");
        QTest::newRow("fetched live") << "lumivale://start-session?session_id=S" << true << "S"
                                      << "Acme"
                                      << "live";
        QTest::newRow("fetched practice") << "lumivale://session?id=P" << true << "P"
                                          << "Acme"
                                          << "mock";
        // When the fetch fails the link's own id is kept, and the company and mode fall back to
        // "Interview" and live.
        QTest::newRow("fetch failed") << "lumivale://start-session?session_id=S" << false << "S"
                                      << "Interview"
                                      << "live";
        // Without an id there is nothing to fetch, so the HUD makes up "session-1". The false in
        // this row is not used, as no answer is given.
        QTest::newRow("no id") << "lumivale://start-session" << false << "session-1"
                               << "Interview"
                               << "live";
    }
    void sessionLinkEndsOnTheConnectScreen()
    {
        QFETCH(QString, url);
        QFETCH(bool, fetchSucceeds);
        QFETCH(QString, sessionId);
        QFETCH(QString, company);
        QFETCH(QString, mode);
        FakeHudServices services;
        HudApp app(services);
        signIn(services, app);
        // Collapses the window first, so that the check after the link shows that a link opens it
        // again.
        app.setCollapsed(true);
        app.receiveLinks({ url });
        QVERIFY(!app.collapsed());
        if (!services.fetches.isEmpty()) {
            QCOMPARE(std::get<1>(services.fetches.first()), QStringLiteral("held"));
            // The mode is given in the record's own wording: "Mock Interview" has to end as
            // "mock", and "Interview" as "live".
            services.answerFetch(fetchSucceeds
                    ? std::optional<QVariantMap>(QVariantMap { { QStringLiteral("id"), sessionId },
                        { QStringLiteral("company_name"), QStringLiteral("Acme") },
                        { QStringLiteral("mode"),
                            mode == QLatin1String("mock") ? QStringLiteral("Mock Interview")
                                                          : QStringLiteral("Interview") } })
                    : std::nullopt);
        }
        QCOMPARE(app.view(), QStringLiteral("connect"));
        QCOMPARE(app.session().value(QStringLiteral("id")).toString(), sessionId);
        QCOMPARE(app.session().value(QStringLiteral("company_name")).toString(), company);
        QCOMPARE(app.mode(), mode);
        // One link brings the window forward once and reloads the list once, however its fetch
        // ends.
        QCOMPARE(services.forwardCalls, 1);
        QCOMPARE(app.refreshCounter(), 1);
    }

    // Through the HTTP client to a portal on loopback: whatever the portal
    // answers, or if it answers nothing, the link ends on the connect screen.
    void sessionLinkCompletesWhateverThePortalAnswers_data()
    {
        QTest::addColumn<int>("status"); // 0: nothing listens; -1: takes the request, never answers
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("sessionId");
        QTest::addColumn<QString>("company");
        // The record may come wrapped in "session" or bare. Where it has no id, the link's S is
        // filled in.
        QTest::newRow("under session")
            << 200 << QByteArray(R"({"session":{"id":"S","company_name":"Acme"}})") << "S"
            << "Acme";
        QTest::newRow("under session, no id")
            << 200 << QByteArray(R"({"session":{"company_name":"Acme"}})") << "S"
            << "Acme";
        QTest::newRow("bare, no id") << 200 << QByteArray(R"({"company_name":"Acme"})") << "S"
                                     << "Acme";
        // The record's id wins over the link's S, and the number 42 has to read as the text "42".
        QTest::newRow("the portal's own id")
            << 200 << QByteArray(R"({"session":{"id":42,"company_name":"Acme"}})") << "42"
            << "Acme";
        QTest::newRow("404") << 404 << QByteArray(R"({"error":"not found"})") << "S"
                             << "Interview";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>maintenance</html>") << "S"
                                  << "Interview";
        QTest::newRow("never answers") << -1 << QByteArray() << "S"
                                       << "Interview";
        QTest::newRow("refused connection") << 0 << QByteArray() << "S"
                                            << "Interview";
    }
    void sessionLinkCompletesWhateverThePortalAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, sessionId);
        QFETCH(QString, company);

        LoopbackService portal(status, body);
        HttpFetchingHudServices services(portal.api);
        HudApp app(services);
        signIn(services, app);
        app.receiveLinks({ QStringLiteral("lumivale://start-session?session_id=S") });
        // The link is finished only when the HTTP reply, the refusal or the 300 ms deadline comes
        // in, so the view is polled.
        QTRY_COMPARE(app.view(), QStringLiteral("connect"));
        QCOMPARE(app.session().value(QStringLiteral("id")).toString(), sessionId);
        QCOMPARE(app.session().value(QStringLiteral("company_name")).toString(), company);
    }

    // The token is taken first (the list shows), then the session's record arrives.
    void sessionLinkWithTokenShowsTheListFirst()
    {
        FakeHudServices services;
        HudApp app(services);
        signIn(services, app);
        // Begins in a live session, so that the step back to the list is a visible change and not
        // merely the screen already showing.
        app.startSession({ { QStringLiteral("id"), QStringLiteral("x") } });
        app.connectSession(QStringLiteral("meeting.monitor"));
        QCOMPARE(app.view(), QStringLiteral("live"));
        app.receiveLinks({ QStringLiteral("lumivale://start-session?token=held&session_id=S") });
        services.answerCheck(Check::Valid, QStringLiteral("ada@example.com"));
        QCOMPARE(app.view(), QStringLiteral("session-list"));
        // By the time the list shows, the fetch has been asked for with the accepted token. Its
        // answer is still open, which lets the test see the list before the connect screen.
        QCOMPARE(std::get<1>(services.fetches.first()), QStringLiteral("held"));
        services.answerFetch(QVariantMap { { QStringLiteral("id"), QStringLiteral("S") } });
        QCOMPARE(app.view(), QStringLiteral("connect"));
    }

    void focusFailureIsLoggedAndTheLinkStillHandled()
    {
        FakeHudServices services;
        // Makes the fake report that the window could not be brought forward. The refresh link
        // must still lead from the connect screen to the list.
        services.forwardFailure = QStringLiteral("window.set_focus not allowed by the permission list");
        HudApp app(services);
        signIn(services, app);
        app.startSession({ { QStringLiteral("id"), QStringLiteral("x") } });
        LogCapture log;
        app.receiveLinks({ QStringLiteral("lumivale://refresh") });
        QVERIFY(log.mentions(QStringLiteral("[Lumivale Desktop] Could not focus window:")));
        QCOMPARE(app.view(), QStringLiteral("session-list"));
    }

    void unknownActionChangesNoScreen()
    {
        FakeHudServices services;
        HudApp app(services);
        signIn(services, app);
        app.startSession({ { QStringLiteral("id"), QStringLiteral("x") } });
        // The trailing slash makes this an action the HUD does not know. The connect screen stays,
        // whereas a plain refresh link would have left it.
        app.receiveLinks({ QStringLiteral("lumivale://start-session/") });
        QCOMPARE(app.view(), QStringLiteral("connect"));
    }

    void followsTheScreenTable()
    {
        FakeHudServices services;
        HudApp app(services);
        signIn(services, app);
        app.startSession({ { QStringLiteral("id"), QStringLiteral("m") },
            { QStringLiteral("mode"), QStringLiteral("MOCK") } });
        QCOMPARE(app.view(), QStringLiteral("connect"));
        app.backFromConnect();
        QCOMPARE(app.view(), QStringLiteral("session-list"));
        QCOMPARE(app.refreshCounter(), 1);
        // Starts again after going back, and connecting now leads to practice because the mode is
        // mock. The session has no job title, so the default one is expected.
        app.startSession({ { QStringLiteral("id"), QStringLiteral("m") },
            { QStringLiteral("mode"), QStringLiteral("mock") } });
        app.connectSession(QStringLiteral("meeting.monitor"));
        QCOMPARE(app.view(), QStringLiteral("practice"));
        QCOMPARE(app.jobTitle(), QStringLiteral("Senior Software Engineer"));
        // Going from practice to live keeps the audio source chosen at connect. Only going back to
        // the menu drops it.
        app.switchToLive();
        QCOMPARE(app.view(), QStringLiteral("live"));
        QCOMPARE(app.meetingAudio().toString(), QStringLiteral("meeting.monitor"));
        app.backToMenu();
        QCOMPARE(app.view(), QStringLiteral("session-list"));
        QVERIFY(!app.meetingAudio().isValid());
        // The menu resets the mode to live, so the mock session just left does not colour the next
        // one. The counter is now 2: one for each return to the list.
        QCOMPARE(app.mode(), QStringLiteral("live"));
        QCOMPARE(app.refreshCounter(), 2);
        app.signOut();
        QCOMPARE(app.view(), QStringLiteral("sign-in"));
        // view() shows sign-in because there is no token, while screen() underneath is back at its
        // first value. The two are separate and both have to be reset.
        QCOMPARE(app.screen(), QStringLiteral("session-select"));
        QVERIFY(services.storedToken.isEmpty());
    }

    void sizesTheWindowOnEveryChange()
    {
        FakeHudServices services;
        HudApp app(services);
        signIn(services, app);
        // Drops the sizing done at start, so the list below holds only what the following calls
        // caused.
        services.sizes.clear();
        app.toggleCollapsed();
        app.toggleCollapsed();
        app.startSession({ { QStringLiteral("id"), QStringLiteral("x") } });
        app.connectSession({});
        app.toggleCollapsed(); // the HUD sizes itself
        app.backToMenu();
        app.toggleCollapsed();
        app.openScreenPosition();
        // Eight calls give five sizes. The first two are collapse and expand, and the four steps
        // from startSession() to backToMenu() add a single 440 by 600. The last two are the
        // collapse in the menu and openScreenPosition(), which opens the window again to show its
        // panel.
        QCOMPARE(services.sizes,
            (QList<QSize> {
                QSize(440, 48), QSize(440, 600), QSize(440, 600), QSize(440, 48), QSize(440, 600) }));
        QVERIFY(app.positionPanelShown());
    }

    void cursorShortcutOnlyOutsideASession()
    {
        FakeHudServices services;
        HudApp app(services);
        app.start();
        app.moveToCursorScreen();
        QCOMPARE(services.cursorMoves, 1);
        // Signing in calls start() a second time on the same app, now with a stored token.
        signIn(services, app);
        app.startSession({ { QStringLiteral("id"), QStringLiteral("x") } });
        app.moveToCursorScreen();
        app.connectSession({});
        app.moveToCursorScreen();
        // The calls on the sign-in and connect screens count. The third, made after
        // connectSession(), must not move the window.
        QCOMPARE(services.cursorMoves, 2);
    }
};

// Supplies main() with an application object, which the timers, network replies and QTRY waits
// need for their event loop. The moc file is included below because the Q_OBJECT class is defined
// in this source and not in a header.
QTEST_MAIN(HudAppTest)
#include "tst_hudapp.moc"
