// The live HUD in a window over a scripted realtime service, fake audio
// devices and a scripted shell.

#include "client/QmlSingletonInstance.h"
#include "client/api/ApiClient.h"
#include "client/bridge/GlobalKeys.h"
#include "client/realtime/LiveSessionFactory.h"
#include "client/storage/LocalStorage.h"
#include "tests/support/FakeAudio.h"
#include "tests/support/QmlTestServices.h"
#include "tests/support/RecordedApiClient.h"
#include "tests/support/ScriptedSocketPeer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <atomic>

Q_IMPORT_QML_PLUGIN(Lumivale_ClientPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_RealtimePlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_PermissionsPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_AnswerPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_LivePlugin)

using namespace lumivale;

// What the platform says when the HUD's screen read finds no screen.
const QString captureFailure = QStringLiteral(
    "screencapture failed to capture screen: lumivale-screencap: cannot connect to the X server");

// What the HUD's tests script and read: the service's messages, what the
// client sent, the shell commands the HUD asked for, the keyboard requests.
class LiveScript : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool connected READ connected CONSTANT)
    Q_PROPERTY(QString screenshotDir READ screenshotDir CONSTANT)
public:
    LiveScript(
        ScriptedSocketPeer &peer, RecordingHttpServer &portal, ScreenServices &services, FakeAudio &audio)
        : m_peer(peer)
        , m_portal(portal)
        , m_services(services)
        , m_audio(audio)
    {
    }
    bool connected() const { return m_peer.hasClient(); }
    QString screenshotDir() const { return qEnvironmentVariable("LUMIVALE_SCREENSHOT_DIR"); }

    Q_INVOKABLE bool hasClient() const { return m_peer.hasClient(); }
    Q_INVOKABLE void send(const QVariantMap &message)
    {
        m_peer.send(QString::fromUtf8(
            QJsonDocument(QJsonObject::fromVariantMap(message)).toJson(QJsonDocument::Compact)));
    }
    // Messages the client sent, as objects, of one type.
    Q_INVOKABLE QVariantList sent(const QString &type) const
    {
        QVariantList found;
        for (const QString &text : m_peer.texts()) {
            const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
            if (message.value(QLatin1String("type")).toString() == type)
                found.append(message.toVariantMap());
        }
        return found;
    }
    // The shell commands of one name, by their arguments, oldest first.
    Q_INVOKABLE QVariantList commands(const QString &name) const
    {
        return m_services.commands.argumentsOf(name);
    }
    // Requests that reached the portal with this method and target.
    Q_INVOKABLE int requests(const QString &method, const QString &target) const
    {
        int count = 0;
        for (const RecordingHttpServer::Request &request : m_portal.requests())
            count += request.method == method.toLatin1() && request.target == target.toLatin1();
        return count;
    }
    Q_INVOKABLE void clearCommands() { m_services.commands.calls.clear(); }
    // The error the microphone fails to open with from now on; empty: it opens.
    Q_INVOKABLE void failMicrophone(const QString &error)
    {
        m_audio.microphoneFailure = error.isEmpty() ? QString() : error;
    }
    // The window's drawn area as the shell was last given it: [x, y, width, height] each.
    Q_INVOKABLE QVariantList drawnArea() const
    {
        QVariantList rects;
        for (const QRectF &rect : m_services.shape.drawnArea)
            rects.append(QVariant(QVariantList { rect.x(), rect.y(), rect.width(), rect.height() }));
        return rects;
    }
    Q_INVOKABLE QStringList keyboardCalls() const { return m_services.keyboard.calls; }
    // Frames the window swaps from now on; the scene graph may swap them on its own thread.
    Q_INVOKABLE void countFrames(QQuickWindow *window)
    {
        disconnect(m_frameCounting);
        m_frames = 0;
        m_frameCounting = connect(
            window, &QQuickWindow::frameSwapped, this, [this] { ++m_frames; }, Qt::DirectConnection);
    }
    Q_INVOKABLE int frames() const { return m_frames; }
    Q_INVOKABLE QString clipboard() const { return QGuiApplication::clipboard()->text(); }
    // The user pressing a system-wide key while another program has the keyboard.
    Q_INVOKABLE bool pressGlobalKey(const QString &keys)
    {
        return m_services.shortcuts.press(QKeySequence::fromString(keys, QKeySequence::PortableText));
    }

private:
    ScriptedSocketPeer &m_peer;
    RecordingHttpServer &m_portal;
    ScreenServices &m_services;
    FakeAudio &m_audio;
    QMetaObject::Connection m_frameCounting;
    std::atomic<int> m_frames = 0;
};

class LiveHudSetup : public QmlTestServices {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        QmlTestServices::qmlEngineAvailable(engine);
        if (!m_factory) {
            // Made here, not with the setup: that comes before the application.
            m_peer = std::make_unique<ScriptedSocketPeer>();
            m_client = std::make_unique<RecordedApiClient>();
            QmlSingletonInstance<ApiClient>::set(&m_client->api);
            m_script = std::make_unique<LiveScript>(*m_peer, m_client->server, services(), m_audio);
            m_storage = std::make_unique<LocalStorage>(m_home.filePath(QStringLiteral("storage.json")));
            // The system-wide keys, one of them held by another program.
            services().shortcuts.takenElsewhere.insert(QKeySequence(QStringLiteral("Ctrl+Alt+K")));
            m_keys = std::make_unique<GlobalKeys>(&services().desktop, nullptr);
            m_keys->bindAll();
            GlobalKeys::setInstance(m_keys.get());
            m_factory
                = std::make_unique<realtime::LiveSessionFactory>(realtime::LiveSessionFactory::Services {
                    *m_storage, [] { return Result<QString>::failure(captureFailure); },
                    [this] { return m_audio.backends(); }, m_peer->wsUrl() });
        }
        engine->rootContext()->setContextProperty(QStringLiteral("script"), m_script.get());
    }
    void cleanupTestCase()
    {
        m_factory.reset();
        GlobalKeys::setInstance(nullptr);
        m_keys.reset();
        QmlSingletonInstance<ApiClient>::set(nullptr);
        m_script.reset();
        m_peer.reset();
        m_client.reset();
        QmlTestServices::cleanupTestCase();
    }

private:
    QTemporaryDir m_home;
    std::unique_ptr<ScriptedSocketPeer> m_peer;
    std::unique_ptr<RecordedApiClient> m_client;
    std::unique_ptr<LiveScript> m_script;
    FakeAudio m_audio;
    std::unique_ptr<LocalStorage> m_storage;
    std::unique_ptr<GlobalKeys> m_keys;
    std::unique_ptr<realtime::LiveSessionFactory> m_factory;
};

QUICK_TEST_MAIN_WITH_SETUP(livehud, LiveHudSetup)
#include "tst_livehud_qml.moc"
