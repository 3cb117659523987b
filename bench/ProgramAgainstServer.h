#pragma once

// A bench's desktop program, run in the bench's own process, signed in to a
// local lumivale-server with one session listed: the account, the session and
// the token in the keyring are made before the program starts, and its data
// and settings live in a folder of their own. Header-only; needs
// LUMIVALE_SERVER_BINARY.

#include "tests/support/PortalBrowser.h"
#include "tests/support/StoredTokenCleanup.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

namespace lumivale::test {

// A bench's waits run the event loop undisturbed: QTest's waits sleep in
// 10 ms steps, which would add their own CPU to an idle figure and delay the
// frames being timed.
inline void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class ProgramAgainstServer {
public:
    ProgramAgainstServer()
    {
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toLocal8Bit());
    }
    ~ProgramAgainstServer() { testing::forgetTokenInKeyring(); }

    // A path in the bench's own folder.
    QString filePath(const QString &name) const { return m_home.filePath(name); }

    // Starts the server (with the scripted providers of `fixture`, if any),
    // makes the account and its session from `session`'s fields, and points
    // the program at the server; false with why().
    bool start(const QString &fixture, const QJsonObject &session)
    {
        if (!m_server.start({ {}, fixture, {}, {} }))
            return failed(m_server.why());
        HttpClient http;
        const QString token = desktopSignIn(http, m_server, QStringLiteral("create_account"),
            QStringLiteral("bench@example.org"), QStringLiteral("correct horse battery"));
        if (token.isEmpty())
            return failed(QStringLiteral("the sign-in gave no token"));
        const HttpResponse created = http.send("POST", m_server.url(QStringLiteral("/api/sessions")),
            QJsonDocument(session).toJson(),
            { { "Authorization", "Bearer " + token.toUtf8() }, { "Content-Type", "application/json" } });
        if (created.status / 100 != 2)
            return failed(QStringLiteral("the session was not made: status %1").arg(created.status));
        if (!testing::storeTokenInKeyring(token))
            return failed(QStringLiteral("the keyring did not take the token"));
        addressProgramAt(m_server);
        return true;
    }
    QString why() const { return m_why; }

private:
    bool failed(const QString &why)
    {
        m_why = why;
        return false;
    }

    QTemporaryDir m_home;
    ServerProcess m_server;
    QString m_why;
};

} // namespace lumivale::test
