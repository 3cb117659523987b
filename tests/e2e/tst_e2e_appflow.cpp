// The desktop program itself, started as a user starts it, against the real
// lumivale-server on the two-monitor display: pairings that fail and say why,
// pairing through the portal's sign-in page driven as a browser drives it,
// the lumivale:// link handed back by xdg-open, the question a foreign link
// raises, a session link, a session made
// through the creation form, typed into as a user types, and the way from
// the session list to a launched session. The program reports each screen
// it shows on standard output (LUMIVALE_TRACE_SCREENS).

#include "client/storage/AuthTokenStorage.h"
#include "client/storage/KeychainSecretStore.h"
#include "core/AppConfig.h"
#include "tests/support/LumivaleServerProcess.h"
#include "tests/support/PortalBrowser.h"
#include "tests/support/StoredTokenCleanup.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace lumivale;
using namespace lumivale::test;

namespace {

// Upper limit in milliseconds for anything the program must show. The waits end as soon as their
// condition holds, so only a failing run spends the full 30 seconds.
constexpr int Shown = 30000;

// Points in the 440 x 600 window, as the screens lay them out.
const QPoint pairButton(220, 349);
// Like its neighbours, this point counts from the window's top left corner, and onScreen() adds
// the window's position. If a screen's layout moves, the click misses without any error of its
// own, and the wait for the next reported line is what fails.
const QPoint questionCancel(265, 339);
const QPoint pairingRetry(360, 409);
const QPoint firstCard(220, 150);
const QPoint launchButton(275, 516);
const QPoint backButton(70, 515);
const QPoint newSessionButton(325, 566);
const QPoint mockInterviewChoice(318, 194);
const QPoint companyField(220, 265);
const QPoint descriptionField(220, 470);
const QPoint nextButton(327, 540);
const QPoint languagePicker(220, 256);
// Meaningful only while the list opened by clicking languagePicker is showing, so the two clicks
// must keep that order.
const QPoint spanishInThePicker(220, 335);
const QPoint createButton(270, 478);

// Blocks for up to 20 seconds and hands back what the program printed, without surrounding white
// space. The exit code is not returned, and a program that cannot start gives an empty string.
QString run(const QString &program, const QStringList &args, const QProcessEnvironment &env = {})
{
    QProcess process;
    // Setting an empty environment would strip the child of its variables, among them DISPLAY,
    // which xdotool needs. Left unset, the child inherits those of the test.
    if (!env.isEmpty())
        process.setProcessEnvironment(env);
    process.start(program, args);
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The keyring answers through a callback, so the wait keeps the event loop turning until it has
// run. An empty string means that the read failed.
QString storedToken()
{
    KeychainSecretStore keyring(AppConfig::identifier, AuthTokenStorage::tokenKey);
    QString token;
    bool answered = false;
    keyring.read([&](const Result<QString> &read) {
        token = read ? *read : QString();
        answered = true;
    });
    // The text "no answer" differs from both a token and the empty string, so a silent keyring
    // cannot pass for a signed-out one.
    return QTest::qWaitFor([&] { return answered; }, 10000) ? token : QStringLiteral("no answer");
}

} // namespace

// One server, one running program and one keyring entry serve all the slots, which run in the
// order they are declared and build on each other: the failed pairings start on the sign-in
// screen, the successful one leaves a token in the keyring, and the session tests read that token
// for their own requests. A later slot run alone finds no token, because initTestCase() removes
// it. The program is driven from outside with xdotool and xdg-open and observed through its
// output, the keyring, the server's answers and, once, a pixel.
class E2eAppFlowTest : public QObject {
    Q_OBJECT

    ServerProcess m_server;
    HttpClient m_http;
    QTemporaryDir m_home;
    // Starts as a copy of the test's own environment and is redirected into m_home by
    // initTestCase(). The program and xdg-open both get it, so they look up link handlers in the
    // same place.
    QProcessEnvironment m_env = QProcessEnvironment::systemEnvironment();
    QProcess m_hud;
    // Output already read from the program but not yet claimed by hudSays().
    QByteArray m_hudOutput;

    QString browserLog() const { return m_home.filePath(QStringLiteral("browser.log")); }

    // Each line is taken once: a screen shown again later must be reported
    // again.
    bool hudSays(const QByteArray &line)
    {
        // Everything up to the found line is dropped, including lines nobody asked for, so callers
        // must ask in the order the program prints.
        return QTest::qWaitFor(
            [&] {
                // Only what has already arrived is returned here. The wait handles events between
                // two attempts, and that is how more output gets in.
                m_hudOutput += m_hud.readAllStandardOutput();
                // The line break is part of the search, so a line that has arrived only in part is
                // not taken for a whole one.
                const qsizetype at = m_hudOutput.indexOf(line + '\n');
                if (at < 0)
                    return false;
                // With "A\nBB\nC\n" in the buffer and "BB" wanted, the match is at 2, so 2 + 2 + 1
                // = 5 bytes go and "C\n" stays for the next call.
                m_hudOutput.remove(0, at + line.size() + 1);
                return true;
            },
            Shown);
    }

    // xdotool prints one window id per line and the first is taken. Without a match the output is
    // empty, and splitting an empty string still gives one empty entry, so first() has something
    // to return.
    static QString hudWindow()
    {
        return run(QStringLiteral("xdotool"), { "search", "--name", AppConfig::windowTitle })
            .split(u'\n')
            .first();
    }

    // The position is asked for anew each time, so a window that has moved is still hit. With the
    // window at X=100 and Y=50, firstCard (220, 150) becomes (320, 200). Without a window the
    // result is the null point, which click() checks for.
    QPoint onScreen(QPoint inWindow)
    {
        const QString window = hudWindow();
        if (window.isEmpty())
            return {};
        QPoint origin;
        for (const QString &line :
            run(QStringLiteral("xdotool"), { "getwindowgeometry", "--shell", window }).split(u'\n')) {
            // With --shell the geometry comes as NAME=value lines, and skipping two characters
            // leaves the number.
            if (line.startsWith(QLatin1String("X=")))
                origin.setX(line.mid(2).toInt());
            if (line.startsWith(QLatin1String("Y=")))
                origin.setY(line.mid(2).toInt());
        }
        return origin + inWindow;
    }

    // A failed check leaves only this helper: the calling slot goes on, with the test already
    // marked as failed.
    void click(QPoint inWindow)
    {
        const QPoint at = onScreen(inWindow);
        QVERIFY2(!at.isNull(), "no HUD window");
        run(QStringLiteral("xdotool"),
            { "mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1" });
    }

    // The sign-in page driven as a browser would, for the page address the
    // HUD opened; the lumivale:// link it answers with.
    QUrl signInThroughThePage(const QUrl &page, const QString &mode, const QString &email)
    {
        Browser browser;
        const HttpResponse form = m_http.send("GET", page);
        browser.take(form);
        // The hidden values and the cookie must come from the same GET, since the form is posted
        // back as the page issued it. The state travels as a form field, not in the address. The
        // helper's name is written in full because the local variable form hides it.
        const HttpResponse done = m_http.send("POST", m_server.url(QStringLiteral("/auth/desktop-auth")),
            lumivale::test::form(
                { { "csrf", hiddenValue(form.body, "csrf") }, { "state", hiddenValue(form.body, "state") },
                    { "return_to", hiddenValue(form.body, "return_to") }, { "mode", mode },
                    { "email", email }, { "password", "correct horse battery" } }),
            { { "Cookie", browser.cookieHeader() },
                { "Content-Type", "application/x-www-form-urlencoded" } });
        return deepLinkIn(done.body);
    }

    // The form's buttons take the theme's green; nothing else under them does.
    bool greenAt(QPoint inWindow)
    {
        // A single pixel of the root window is captured and printed as text. A button must stand
        // out clearly: (30, 160, 90) passes, as 160 is above 30 + 60 and above 90 + 20, while
        // white or grey fails because its three values are equal.
        const QPoint at = onScreen(inWindow);
        const QString pixel = run(QStringLiteral("import"),
            { "-window", "root", "-crop", QStringLiteral("1x1+%1+%2").arg(at.x()).arg(at.y()), "txt:-" });
        const QRegularExpressionMatch rgb
            = QRegularExpression(QStringLiteral("srgb\\((\\d+),(\\d+),(\\d+)\\)")).match(pixel);
        // Output without a colour, such as that of a failed capture, counts as not green, so a
        // caller that polls just tries again.
        if (!rgb.hasMatch())
            return false;
        const int red = rgb.captured(1).toInt();
        const int green = rgb.captured(2).toInt();
        const int blue = rgb.captured(3).toInt();
        return green > red + 60 && green > blue + 20;
    }

    // The keys go to whatever has the keyboard, so a field must have been clicked or reached with
    // Tab beforehand.
    static void type(const QString &text)
    {
        run(QStringLiteral("xdotool"), { "type", "--delay", "30", text });
    }
    static void press(const QString &key) { run(QStringLiteral("xdotool"), { "key", key }); }

    // The end of xdg-open says nothing about what the program made of the link, so callers wait
    // for a reported line afterwards. The link is passed fully encoded to keep escaped characters
    // in the token intact.
    void openWithTheDesktop(const QUrl &link)
    {
        QProcess xdgOpen;
        xdgOpen.setProcessEnvironment(m_env);
        xdgOpen.start(QStringLiteral("xdg-open"), { link.toString(QUrl::FullyEncoded) });
        QVERIFY(xdgOpen.waitForFinished(20000));
    }

private slots:
    void initTestCase()
    {
        // A token left by an earlier run could sign the program in at once, and the first slot
        // expects the sign-in screen.
        QVERIFY(testing::forgetTokenInKeyring());
        QVERIFY2(
            m_server.start({ {}, QStringLiteral(LUMIVALE_E2E_FIXTURE), {}, {} }), qPrintable(m_server.why()));

        // A desktop of the test's own: its data, its lumivale: handler, and a
        // "browser" that only notes the page it was asked to open.
        m_env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        // xdg-open uses this variable to recognise a desktop and hand links to that desktop's own
        // opener. Without it, the lookup is steered towards the entries installed below.
        m_env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        const QString browser = m_home.filePath(QStringLiteral("browser"));
        QFile script(browser);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The page address arrives as the first argument, through the %u of the entry below, and
        // is appended to the log that the pairing test reads.
        script.write("#!/bin/sh\necho \"$1\" >> '" + browserLog().toLocal8Bit() + "'\n");
        // Closing writes the buffered text out, and Linux refuses to execute a file that is still
        // open for writing.
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        // The machine's own browser would otherwise take web pages.
        const QString applications = m_home.filePath(QStringLiteral("data/applications"));
        // Desktop entries are looked up in the applications folder below XDG_DATA_HOME, which does
        // not exist yet in the fresh directory.
        QVERIFY(QDir().mkpath(applications));
        QFile entry(applications + QStringLiteral("/test-browser.desktop"));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Test browser\nNoDisplay=true\nExec="
            + browser.toLocal8Bit() + " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
        entry.close();
        QCOMPARE(run(QStringLiteral("xdg-mime"),
                     { "default", "test-browser.desktop", "x-scheme-handler/http", "x-scheme-handler/https" },
                     m_env),
            QString());
        // Started by hand and not through run(), because the exit code matters here and run() does
        // not return it.
        QProcess install;
        install.setProcessEnvironment(m_env);
        install.start(QStringLiteral(LUMIVALE_SOURCE_DIR "/packaging/install-desktop-entry.sh"),
            { QStringLiteral(LUMIVALE_DESKTOP_BINARY) });
        QVERIFY(install.waitForFinished(20000));
        QCOMPARE(install.exitCode(), 0);

        QString base = m_server.url({}).toString();
        QProcessEnvironment hudEnv = m_env;
        hudEnv.insert(QStringLiteral("LUMIVALE_TRACE_SCREENS"), QStringLiteral("1"));
        hudEnv.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        m_hud.setProcessEnvironment(hudEnv);
        // The socket address is the base address with http turned into ws, and so https into wss.
        // replace() changes the string it is called on, hence the copy of base.
        m_hud.start(QStringLiteral(LUMIVALE_DESKTOP_BINARY),
            { "--api-base-url", base, "--web-base-url", base, "--ws-url",
                QString(base).replace(QLatin1String("http"), QLatin1String("ws")) + QStringLiteral("/ws") });
        QVERIFY(m_hud.waitForStarted());
    }

    void cleanupTestCase()
    {
        // The program is asked to end and killed only after 10 seconds. The token is removed once
        // the process is gone, so that it cannot be written back by a program still running.
        m_hud.terminate();
        if (!m_hud.waitForFinished(10000))
            m_hud.kill();
        m_hud.waitForFinished();
        testing::forgetTokenInKeyring();
    }

    // Signed out: a link whose token the service refuses, one it cannot check
    // while it is down, and a sign-in question declined each say so.
    void aFailedPairingSaysWhy()
    {
        QVERIFY(hudSays("[Lumivale Desktop] Screen: sign-in"));
        // A sign-in that somebody else started: its link carries no state of this HUD.
        const QUrl foreign = signInThroughThePage(m_server.url(QStringLiteral("/auth/desktop-auth")),
            QStringLiteral("create_account"), "eve@example.org");
        const QString token = QUrlQuery(foreign).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
        // Two dots separate the three parts of a signed token. The forgery below relies on the
        // signature being the last of them.
        QVERIFY2(token.count(u'.') == 2, qPrintable(token));

        // Another signature, away from its last character, whose low bits a decoder may ignore.
        QString forgedToken = token;
        // An A becomes a B and any other character an A, so the character is certain to change.
        QChar &signature = forgedToken[forgedToken.size() - 6];
        signature = signature == u'A' ? u'B' : u'A';
        QUrl forged(QStringLiteral("lumivale://"));
        forged.setQuery(QStringLiteral("token=") + QString::fromLatin1(QUrl::toPercentEncoding(forgedToken)));
        openWithTheDesktop(forged);
        QVERIFY(hudSays("[Lumivale Desktop] Pairing failed: The sign-in link was refused: its token is not "
                        "valid. Pair again."));

        // Read before the stop, because the restarted server must listen on the same port: the
        // program got its address on the command line and keeps it.
        const quint16 port = m_server.port();
        QCOMPARE(m_server.stop(), 0);
        openWithTheDesktop(foreign);
        QVERIFY(hudSays("[Lumivale Desktop] Pairing failed: Could not check the sign-in link: the assistant "
                        "service did not answer."));
        // Back on the same address, with the same accounts: Retry gets the check through.
        QVERIFY2(m_server.start({ {}, QStringLiteral(LUMIVALE_E2E_FIXTURE), {},
                     { QStringLiteral("--port"), QString::number(port) } }),
            qPrintable(m_server.why()));
        // The link is not opened a second time: Retry checks the one that met the stopped server,
        // and as it carries no state of this program, a question follows.
        click(pairingRetry);
        QVERIFY(hudSays("[Lumivale Desktop] Sign-in question: eve@example.org"));
        click(questionCancel);
        QVERIFY(hudSays("[Lumivale Desktop] Pairing failed: The sign-in was cancelled."));
        // Neither the refused link, the unchecked one nor the declined one may leave a token
        // behind.
        QCOMPARE(storedToken(), QString());
    }

    void pairingSignsInThroughTheBrowserAndTheLink()
    {
        click(pairButton);
        QFile opened(browserLog());
        // The shell creates the log before echo writes to it, so the file's existence alone is not
        // enough.
        QVERIFY(QTest::qWaitFor([&] { return opened.exists() && opened.size() > 0; }, Shown));
        QVERIFY(opened.open(QIODevice::ReadOnly));
        const QUrl page(QString::fromUtf8(opened.readAll()).trimmed());
        const QString state = QUrlQuery(page).queryItemValue(QStringLiteral("state"));
        QVERIFY2(state.size() >= 16, qPrintable(page.toString()));

        const QUrl link = signInThroughThePage(page, QStringLiteral("create_account"), "ada@example.org");
        QCOMPARE(link.scheme(), QStringLiteral("lumivale"));
        // The state made by the program must come back unchanged, as it marks the link as the
        // answer to its own request.
        QCOMPARE(QUrlQuery(link).queryItemValue(QStringLiteral("state")), state);
        openWithTheDesktop(link);
        QVERIFY(hudSays("[Lumivale Desktop] Screen: session-list"));
        // The keyring is written in the background.
        QTRY_COMPARE_WITH_TIMEOUT(storedToken(),
            QUrlQuery(link).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded), Shown);
    }

    // The keyring is compared with the token held at the start twice: while the question is open
    // and after it is declined. The one-second wait gives a late background write time to show up.
    void aForeignLinkAsksBeforeSigningIn()
    {
        const QString held = storedToken();
        QUrl link = signInThroughThePage(
            m_server.url(QStringLiteral("/auth/desktop-auth?state=not-asked-for-by-this-hud")),
            QStringLiteral("create_account"), "bob@example.org");
        QVERIFY(link.isValid());
        openWithTheDesktop(link);
        QVERIFY(hudSays("[Lumivale Desktop] Sign-in question: bob@example.org"));
        QCOMPARE(storedToken(), held);
        click(questionCancel);
        QTest::qWait(1000);
        QCOMPARE(storedToken(), held);
    }

    // A session link from the portal ends on the connect screen of its session.
    void aSessionLinkOpensItsSession()
    {
        const QString token = storedToken();
        const HttpResponse created = m_http.send("POST", m_server.url(QStringLiteral("/api/sessions")),
            QJsonDocument(QJsonObject { { "session_type", "interview" }, { "company_name", "Umbrella" },
                              { "role", "Data Engineer" }, { "job_description", "Move the data" } })
                .toJson(),
            { { "Authorization", "Bearer " + token.toUtf8() }, { "Content-Type", "application/json" } });
        QVERIFY2(created.status / 100 == 2, created.body.constData());
        const QJsonObject answer = QJsonDocument::fromJson(created.body).object();
        // The identifier is read from "session_id", or from "id" if the first is absent.
        const QString id = answer.value("session_id").toString(answer.value("id").toString());
        QVERIFY2(!id.isEmpty(), created.body.constData());
        openWithTheDesktop(QUrl(QStringLiteral("lumivale://start-session?session_id=") + id));
        QVERIFY(hudSays("[Lumivale Desktop] Connect screen for: Umbrella"));
        // Returns to the session list, where the next slot expects to find the button for a new
        // session.
        click(backButton);
        QVERIFY(hudSays("[Lumivale Desktop] Screen: session-list"));
    }

    void aSessionCreatedInTheFormReachesThePortal()
    {
        const QString token = storedToken();
        click(newSessionButton);
        click(mockInterviewChoice);
        // Each field asks for the keyboard when clicked, and Tab goes on to
        // the next field; a suggestion chip in between takes no keyboard.
        click(companyField);
        type(QStringLiteral("Initech"));
        press(QStringLiteral("Tab"));
        type(QStringLiteral("Site Reliability Engineer"));
        click(descriptionField);
        type(QStringLiteral("Keep the payment services up"));
        press(QStringLiteral("Tab"));
        type(QStringLiteral("https://jobs.example.org/sre"));
        click(nextButton);
        // No line is awaited for this step of the form, so the colour at the create button tells
        // when it has appeared. Clicking the picker earlier could hit the step before.
        QVERIFY2(QTest::qWaitFor([&] { return greenAt(createButton); }, Shown), "no preferences step");
        click(languagePicker);
        click(spanishInThePicker);
        click(createButton);
        QVERIFY(hudSays("[Lumivale Desktop] Screen: connect"));

        // The result is read from the server and not from the program, which shows that the form's
        // values were really sent and stored.
        const HttpResponse listed = m_http.send("GET", m_server.url(QStringLiteral("/api/sessions")), {},
            { { "Authorization", "Bearer " + token.toUtf8() } });
        QCOMPARE(listed.status, 200);
        const QJsonDocument sessions = QJsonDocument::fromJson(listed.body);
        // Both a bare array and an object holding the array under "sessions" are accepted.
        const QJsonArray all
            = sessions.isArray() ? sessions.array() : sessions.object().value("sessions").toArray();
        QJsonObject made;
        for (const QJsonValue &session : all) {
            if (session[QLatin1String("company_name")].toString() == QLatin1String("Initech"))
                made = session.toObject();
        }
        QVERIFY2(!made.isEmpty(), listed.body.constData());
        QCOMPARE(made[QLatin1String("role")].toString(), QStringLiteral("Site Reliability Engineer"));
        QCOMPARE(made[QLatin1String("job_description")].toString(),
            QStringLiteral("Keep the payment services up"));
        QCOMPARE(made[QLatin1String("job_link")].toString(), QStringLiteral("https://jobs.example.org/sre"));
        QCOMPARE(made[QLatin1String("mode")].toString(), QStringLiteral("mock"));
        QCOMPARE(made[QLatin1String("language")].toString(), QStringLiteral("Spanish"));
        // Nothing above touches the model or the transcript setting, so these two lines check the
        // form's own defaults, whereas mode and language come from the clicks.
        QCOMPARE(made[QLatin1String("model")].toString(), QStringLiteral("gemini"));
        QCOMPARE(made[QLatin1String("save_transcript")].toBool(), true);

        click(backButton);
        QVERIFY(hudSays("[Lumivale Desktop] Screen: session-list"));
    }

    void aListedSessionLaunches()
    {
        const QString token = storedToken();
        // Created behind the program's back, so the card can appear only once the list has been
        // loaded again.
        const HttpResponse created = m_http.send("POST", m_server.url(QStringLiteral("/api/sessions")),
            QJsonDocument(
                QJsonObject { { "session_type", "interview" }, { "company_name", "ACME" },
                    { "role", "Backend Developer" }, { "job_description", "Run the storage layer" } })
                .toJson(),
            { { "Authorization", "Bearer " + token.toUtf8() }, { "Content-Type", "application/json" } });
        QVERIFY2(created.status / 100 == 2, created.body.constData());
        // The list reloads on its own (every 10 s at the latest).
        QTest::qWait(11000);
        click(firstCard);
        QVERIFY(hudSays("[Lumivale Desktop] Screen: connect"));
        click(launchButton);
        QVERIFY(hudSays("[Lumivale Desktop] Screen: live"));
    }
};

// The test shows no window itself, but still needs an event loop for its waits, processes and
// requests.
QTEST_GUILESS_MAIN(E2eAppFlowTest)
#include "tst_e2e_appflow.moc"
