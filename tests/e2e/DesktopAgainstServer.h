#pragma once

// The desktop program's client services, assembled as the program assembles
// them at start-up, pointed at a real lumivale-server process that replays
// the scripted providers of fixtures/scripted-providers.json. The test's
// data directory is its own (XDG_DATA_HOME), so token, local storage and
// outbox live there. Needs LUMIVALE_SERVER_BINARY and LUMIVALE_E2E_FIXTURE.

#include "client/ClientSingletons.h"
#include "core/AppConfig.h"
#include "core/JsonFileStore.h"
#include "overlay/platform/fake/FakeKeyboardFocus.h"
#include "shell/ShellDesktopFacilities.h"
#include "shell/UrlOpener.h"
#include "shell/WindowFacility.h"
#include "tests/support/LumivaleServerProcess.h"
#include "tests/support/PortalBrowser.h"
#include "tests/support/ReplyRecorder.h"
#include "tests/support/StoredTokenCleanup.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>

#include <memory>

namespace lumivale::test {

// Only the service side is under test here: the window commands answer
// that they are not there, as in a build without the shell.
class NoWindowCommands : public CommandInvoker {
public:
    CommandReply invoke(const QString &name, const QJsonObject &) override
    {
        return CommandReply::failure(QStringLiteral("command %1 not found").arg(name));
    }
};

// A JWT with one of its three parts changed (1: the claims, 2: the
// signature), still well formed.
inline QString tamperedToken(const QString &token, int part)
{
    QStringList parts = token.split(u'.');
    if (part == 1) {
        QJsonObject claims = QJsonDocument::fromJson(
            QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding))
                                 .object();
        claims.insert("sub", claims.value("sub").toString() + "0");
        parts[1] = QString::fromLatin1(
            QJsonDocument(claims)
                .toJson(QJsonDocument::Compact)
                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    } else {
        // Away from the last character, whose low bits a decoder may ignore.
        QChar &c = parts[2][5];
        c = c == u'A' ? u'B' : u'A';
    }
    return parts.join(u'.');
}

class DesktopAgainstServer {
public:
    DesktopAgainstServer()
    {
        qputenv("XDG_DATA_HOME", m_home.path().toLocal8Bit());
        m_settings
            = std::make_unique<JsonFileStore>(userDataDir() + QLatin1Char('/') + AppConfig::settingsFileName);
    }
    ~DesktopAgainstServer()
    {
        m_services.reset();
        testing::forgetTokenInKeyring();
    }

    // Starts the server; on a restart it comes back on the same port with the
    // same data, as a portal that was down for a while.
    bool startServer()
    {
        ServerProcess::Options options { {}, QStringLiteral(LUMIVALE_E2E_FIXTURE), {}, {} };
        // The scripted recogniser hands out its lines in order, one per
        // transcription that completes. A pause inside a spoken line (or a
        // gap in the audio of a busy machine) must not start one whose words
        // are then dropped when the speech goes on.
        options.extraArgs
            = QStringList { QStringLiteral("--turn-transcribe-after-ms"), QStringLiteral("300") }
            + serverArgs;
        if (m_port != 0)
            options.extraArgs << QStringLiteral("--port") << QString::number(m_port);
        if (!m_server.start(options))
            return false;
        m_port = quint16(m_server.url({}).port());
        return true;
    }
    ServerProcess &server() { return m_server; }
    // More options for the server, at every start.
    QStringList serverArgs;

    // A new account made through the desktop sign-in page; its token.
    QString signUp(const QString &email)
    {
        return desktopSignIn(m_http, m_server, QStringLiteral("create_account"), email, password);
    }

    // Starts the program's services (again), addressed at the server.
    ClientSingletons &startClient()
    {
        m_services.reset();
        const QString base = m_server.url({}).toString();
        QUrl socket = m_server.url(QStringLiteral("/ws"));
        socket.setScheme(QStringLiteral("ws"));
        m_services = std::make_unique<ClientSingletons>(
            QStringList { QStringLiteral("lumivale-desktop"), QStringLiteral("--api-base-url"), base,
                QStringLiteral("--web-base-url"), base, QStringLiteral("--ws-url"), socket.toString() },
            m_commands, m_desktop, *m_settings);
        return *m_services;
    }
    // The program quits: what it keeps on disk stays.
    void stopClient() { m_services.reset(); }
    ClientSingletons &client() { return *m_services; }

    // The server's own view of a record, asked with the given token.
    HttpResponse serverApi(
        const QByteArray &method, const QString &path, const QString &token, const QJsonObject &body = {})
    {
        QList<QPair<QByteArray, QByteArray>> headers { { "Authorization", "Bearer " + token.toUtf8() } };
        if (!body.isEmpty())
            headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        return m_http.send(method, m_server.url(path),
            body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(), headers);
    }
    QJsonObject serverSession(const QString &token, const QString &id)
    {
        return serverApi("GET", QStringLiteral("/api/sessions/") + id, token)
            .json()
            .value("session")
            .toObject();
    }

    // A resume or document uploaded through the server's API; its id.
    QString upload(const QString &path, const QString &token, const QJsonObject &record)
    {
        const HttpResponse answer = serverApi("POST", path, token, record);
        return answer.status == 201 ? answer.json().value("id").toString() : QString();
    }

    // A session made by the program's creation request, with the stored token; its id.
    QString createSession(const QVariantMap &fields)
    {
        ReplyRecorder<Result<QString>> created;
        m_services->apiClient().createSession(fields, {}, created.context(), created.record());
        return created.wait(answerMs) && created.first() ? *created.first() : QString();
    }

    QDir outbox() const { return QDir(userDataDir() + QStringLiteral("/outbox")); }

    static inline const QString password = QStringLiteral("correct horse battery");
    static constexpr int answerMs = 15000;

private:
    QTemporaryDir m_home;
    ServerProcess m_server;
    quint16 m_port = 0;
    HttpClient m_http;
    NoWindowCommands m_commands;
    QWindow m_window;
    FakeKeyboardFocus m_keyboard;
    WindowFacility m_facility { &m_window, m_keyboard };
    UrlOpener m_urlOpener;
    ShellDesktopFacilities m_desktop { m_facility, m_urlOpener };
    std::unique_ptr<JsonFileStore> m_settings;
    std::unique_ptr<ClientSingletons> m_services;
};

} // namespace lumivale::test
