/*
 * Brings the server up in stages from its configuration and takes it down in reverse. start()
 * prepares the data directory, opens and migrates the database, loads the signing key, builds
 * Parts, registers the routes and listens; a stage that fails returns its reason and the later
 * ones do not run. shutdown() stops the intake and waits for open requests within a time limit,
 * and finishShutdown() destroys Parts before it closes the database. m_parts doubles as the state:
 * null means not built yet or already torn down, and m_stopping marks the time in between.
 */
#include "server/app/ServerApp.h"

#include "server/assistant/AssistantApi.h"
#include "server/auth/BearerAuth.h"
#include "server/auth/PasswordHashPool.h"
#include "server/auth/TokenCheck.h"
#include "server/auth/TokenService.h"
#include "server/config/SigningKey.h"
#include "server/http/HttpServer.h"
#include "server/pages/AccountPages.h"
#include "server/pages/AuthPages.h"
#include "server/pages/BrowserSessions.h"
#include "server/pages/DashboardPages.h"
#include "server/pages/LibraryPages.h"
#include "server/pages/PortalFrame.h"
#include "server/pages/SessionPages.h"
#include "server/pages/StaticAssets.h"
#include "server/pages/StoryPages.h"
#include "server/portal/Idempotency.h"
#include "server/portal/NotesGenerator.h"
#include "server/portal/PortalApi.h"
#include "server/providers/LanguageModel.h"
#include "server/providers/SpeechToText.h"
#include "server/realtime/RealtimeGateway.h"
#include "server/store/Database.h"
#include "server/store/IdempotencyRepository.h"
#include "server/store/LibraryRepository.h"
#include "server/store/LoginThrottle.h"
#include "server/store/SchemaMigrator.h"
#include "server/store/SessionRepository.h"
#include "server/store/SignOutBroadcast.h"
#include "server/store/StoryRepository.h"
#include "server/store/UserRepository.h"
#include "server/store/WebLoginRepository.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

namespace lumivale::server {

// C++ builds members in the order they are declared and destroys them in reverse. A member must
// therefore stand below those its constructor is given, as notes stands below sessions and model.
// Moving a line here changes which objects are alive at construction and teardown, whatever the
// initializer list says.
struct ServerApp::Parts {
    // The sign-out callback given to accountPages captures this, so a Parts must stay at one
    // address; start() keeps it behind a unique_ptr.
    Parts(Database &database, QByteArray key, const ServerConfig &config, bool secureCookies)
        : db(database)
        , tokens(std::move(key))
        , model(makeLanguageModel(config.providers))
        , speech(makeSpeechToText(config.providers))
        , users(db)
        , sessions(db)
        , library(db)
        , stories(db)
        , logins(db)
        , idempotencyStore(db)
        , throttle(db, config.accountsPerAddressPerHour)
        , signOuts(db)
        , hashes(QThread::idealThreadCount(), config.maxPendingPasswordHashes)
        , tokenCheck(tokens, users)
        , auth(tokenCheck)
        , browser(logins, tokens, secureCookies)
        , idempotency(idempotencyStore)
        , notes(sessions, *model)
        , portal(auth, sessions, library, stories, notes, idempotency)
        , authPages(users, tokenCheck, browser, throttle, hashes, config.trustedProxies)
        , frame(browser, users)
        , dashboard(frame, tokenCheck, users, sessions, library)
        , sessionPages(frame, sessions, notes)
        , libraryPages(frame, library)
        , storyPages(frame, stories)
        , accountPages(frame, browser, users, logins, hashes,
              [this](const QString &userId) { signOuts.publish(userId); })
        , service(tokenCheck, auth, *model, *speech, db, stories)
        , gateway(std::make_unique<RealtimeGateway>(tokenCheck, sessions, stories, *model, *speech,
              config.maxRealtimeSocketsPerUser, config.maxRealtimeSendQueueBytes, config.turns))
        , http(config.httpLimits)
    {
    }

    Database &db;
    TokenService tokens;
    // The factories for model and speech must not return null: the constructor dereferences both
    // to build the members below.
    std::unique_ptr<LanguageModel> model;
    std::unique_ptr<SpeechToText> speech;
    UserRepository users;
    SessionRepository sessions;
    LibraryRepository library;
    StoryRepository stories;
    WebLoginRepository logins;
    IdempotencyRepository idempotencyStore;
    LoginThrottle throttle;
    SignOutBroadcast signOuts;
    PasswordHashPool hashes;
    TokenCheck tokenCheck;
    BearerAuth auth;
    BrowserSessions browser;
    Idempotency idempotency;
    NotesGenerator notes;
    PortalApi portal;
    AuthPages authPages;
    PortalFrame frame;
    DashboardPages dashboard;
    SessionPages sessionPages;
    LibraryPages libraryPages;
    StoryPages storyPages;
    AccountPages accountPages;
    AssistantApi service;
    // Held by pointer so that shutdown() can destroy it, and its sockets, while the other parts go
    // on serving requests. Code that runs after start() has to expect null here.
    std::unique_ptr<RealtimeGateway> gateway;
    // Declared last and so destroyed first, while the pages and APIs whose handlers it calls still
    // exist.
    HttpServer http;
};

namespace {

// Password hashes, transcripts and resumes live here: say so when other
// local users can look (the operator may have meant it, so only a warning).
void warnIfOthersCanRead(const QString &path)
{
    constexpr auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // A path that does not exist passes silently, as the database file does on a first start. Mode
    // 750 on a directory triggers the warning through the group's read and execute bits; 700 does
    // not.
    if (QFileInfo::exists(path) && (QFile::permissions(path) & others))
        qWarning().noquote() << "[Lumivale Server] Other local users can reach" << path
                             << "; make it its owner's only (chmod 700 for a directory, 600 for a file).";
}

// Both files are read and parsed before http is touched, so a failure leaves the server's TLS
// settings as they were.
Status setUpTls(HttpServer &http, const ServerConfig &config)
{
    QFile certFile(config.tlsCertificateFile);
    QFile keyFile(config.tlsKeyFile);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return Status::failure(QStringLiteral("Cannot read the TLS certificate or key."));
    const QSslCertificate certificate(&certFile, QSsl::Pem);
    const QByteArray keyPem = keyFile.readAll();
    // QSslKey has to be told the algorithm and comes out null when the PEM does not fit it, so RSA
    // is tried first and elliptic curve second. The bytes are kept in keyPem because the file has
    // been read to its end by then.
    QSslKey key(keyPem, QSsl::Rsa, QSsl::Pem);
    if (key.isNull())
        key = QSslKey(keyPem, QSsl::Ec, QSsl::Pem);
    if (certificate.isNull() || key.isNull())
        return Status::failure(QStringLiteral("The TLS certificate or key is not valid PEM."));
    http.useTls(certificate, key);
    return {};
}

} // namespace

ServerApp::ServerApp(ServerConfig config, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
{
}

ServerApp::~ServerApp()
{
    // The parts hold references to m_db, so they go first, also when the object is destroyed
    // without a finished shutdown().
    m_parts.reset();
}

Status ServerApp::start()
{
    // An existing directory keeps the permissions the operator gave it and at most earns the
    // warning below.
    if (!QFileInfo::exists(m_config.dataDir)) {
        // A directory we make holds the key and the database: its owner's only.
        if (!QDir().mkpath(m_config.dataDir))
            return Status::failure(
                QStringLiteral("Cannot create the data directory %1").arg(m_config.dataDir));
        QFile::setPermissions(
            m_config.dataDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    warnIfOthersCanRead(m_config.dataDir);
    warnIfOthersCanRead(m_config.database);

    if (Status opened = m_db.open(m_config.database); !opened)
        return opened;
    // Runs before Parts is built, so that the repositories start on the migrated tables.
    if (Status migrated = SchemaMigrator(m_db).migrate(serverSchema()); !migrated)
        return migrated;
    const auto key = SigningKey::load(m_config);
    if (!key)
        return Status::failure(key.error());

    const bool tls = !m_config.tlsCertificateFile.isEmpty();
    // Behind a proxy that ends TLS, this process speaks plain HTTP while the browser sees https.
    // The public URL then decides that cookies are marked secure.
    const bool secureCookies = tls || m_config.publicUrl.scheme() == QLatin1String("https");
    m_parts = std::make_unique<Parts>(m_db, *key, m_config, secureCookies);

    HttpServer &http = m_parts->http;
    // The routes are in place before listen() is called, so the first request already finds its
    // handler.
    m_parts->portal.registerRoutes(http);
    m_parts->authPages.registerRoutes(http);
    m_parts->dashboard.registerRoutes(http);
    m_parts->sessionPages.registerRoutes(http);
    m_parts->libraryPages.registerRoutes(http);
    m_parts->storyPages.registerRoutes(http);
    m_parts->accountPages.registerRoutes(http);
    StaticAssets::registerRoutes(http);
    m_parts->service.registerRoutes(http);
    // Every server on the database hears of a sign-out everywhere and closes
    // the account's sockets it holds.
    connect(&m_parts->signOuts, &SignOutBroadcast::signedOut, this, [this](const QString &userId) {
        // unique_ptr::reset() clears the pointer before it deletes, so a signal that arrives
        // during teardown sees null here and does nothing.
        if (m_parts && m_parts->gateway)
            m_parts->gateway->closeAllOf(userId);
    });
    connect(&http, &HttpServer::webSocketReady, this, [this](QWebSocket *socket) {
        // A socket handed over once shutdown() has begun has no gateway to own it, so it is
        // deleted here.
        if (m_parts->gateway && !m_stopping)
            m_parts->gateway->accept(socket);
        else
            socket->deleteLater();
    });
    // Comes before listen(), so a bad certificate ends the start with no port open.
    if (tls) {
        if (Status ready = setUpTls(http, m_config); !ready)
            return ready;
    }

    const quint16 port = http.listen(m_config.listenAddress, m_config.port);
    if (port == 0)
        return Status::failure(QStringLiteral("Cannot listen on %1:%2")
                                   .arg(m_config.listenAddress.toString())
                                   .arg(m_config.port));
    qInfo().noquote() << QStringLiteral("[Lumivale Server] Listening on %1://%2:%3")
                             .arg(tls ? "https" : "http", m_config.listenAddress.toString())
                             .arg(port);
    return {};
}

// Works once: a second call returns at once while the first is still waiting. Before start() has
// built Parts there is nothing to stop, and stopped() is not emitted.
void ServerApp::shutdown()
{
    if (m_stopping || !m_parts)
        return;
    m_stopping = true;
    qInfo().noquote() << "[Lumivale Server] Stopping: finishing the requests in flight.";
    m_parts->http.stopListening();
    m_parts->notes.abortAll();
    m_parts->gateway.reset(); // closes every realtime socket
    // With nothing in flight there may be no idle signal to come, so waiting for one could use up
    // the whole grace period.
    if (m_parts->http.inFlight() == 0)
        return finishShutdown();
    connect(&m_parts->http, &HttpServer::idle, this, &ServerApp::finishShutdown);
    // The timer caps the wait at 10000 ms, ten seconds. Both idle and the timer lead to
    // finishShutdown(), and whichever comes second finds m_parts null and returns.
    QTimer::singleShot(ShutdownGraceMs, this, &ServerApp::finishShutdown);
}

void ServerApp::finishShutdown()
{
    if (!m_parts)
        return;
    m_parts.reset();
    m_db.close();
    qInfo().noquote() << "[Lumivale Server] Stopped.";
    // Emitted last, when the parts are gone and the database is closed, so a listener may end the
    // process.
    emit stopped();
}

} // namespace lumivale::server
