// The live engine as the live HUD gets it: the application's client singletons,
// the factory built from them with the platform's real audio devices, and
// QML asking for a session owned by its item, against a scripted service.

#include "client/ClientSingletons.h"
#include "client/realtime/LiveSessionFactory.h"
#include "client/realtime/RealAudioSession.h"
#include "core/JsonFileStore.h"
#include "tests/support/ProtocolFixtures.h"
#include "tests/support/ScriptedSocketPeer.h"
#include "tests/support/ShellStandIns.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Links the module's plugin into this executable, so that the inline QML below can import
// Lumivale.Realtime.
Q_IMPORT_QML_PLUGIN(Lumivale_RealtimePlugin)

using namespace lumivale;
using lumivale::realtime::LiveSessionFactory;
using lumivale::realtime::RealAudioSession;
using State = lumivale::realtime::RealtimeConnection::State;

class TestLiveSessionFactory : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    ShellStandIns m_shell;

private slots:
    // Runs once before the test and points the user's data directory into the temporary one. It
    // has to come before ClientSingletons is built, so that nothing resolved from this variable
    // lands in the real home.
    void initTestCase() { qputenv("XDG_DATA_HOME", m_home.path().toLocal8Bit()); }

    void theHudsEngineStreamsTheServiceAndEndsWithItsItem()
    {
        ScriptedSocketPeer peer;
        JsonFileStore settings(m_home.filePath(QStringLiteral("settings.json")));
        ClientSingletons client(
            { "lumivale-desktop", "--ws-url", peer.wsUrl() }, m_shell.commands, m_shell.desktop, settings);
        // Locals are destroyed in reverse order, so the QML engine and its objects go before the
        // factory, the client and the peer they depend on.
        LiveSessionFactory factory(client);

        QQmlEngine engine;
        QQmlComponent component(&engine);
        // The item passes itself as the last argument to create(), which ties the session's life
        // to it. The connection property is a binding, so reading it later also checks that state
        // changes reach QML.
        component.setData(R"qml(
            import QtQuick
            import Lumivale.Realtime
            Item {
                id: hud
                readonly property RealAudioSession session:
                    LiveSessionFactory.create("tok", "s-1", "Spanish (Español)", "", hud)
                readonly property int connection: session.connectionState
            })qml",
            QUrl());
        std::unique_ptr<QObject> hud(component.create());
        QVERIFY2(hud, qPrintable(component.errorString()));
        // A QPointer turns null when its object is deleted, which lets the end of the test see the
        // session go.
        QPointer<RealAudioSession> session = hud->property("session").value<RealAudioSession *>();
        QVERIFY(session);

        QTRY_VERIFY_WITH_TIMEOUT(peer.hasClient(), 5000);
        QTRY_COMPARE(hud->property("connection").toInt(), int(State::Connected));
        QCOMPARE(peer.lastQuery().queryItemValue("session_id"), QStringLiteral("s-1"));
        QCOMPARE(peer.lastQuery().queryItemValue("language", QUrl::FullyDecoded),
            QStringLiteral("Spanish (Español)"));
        QCOMPARE(
            peer.lastQuery().queryItemValue("device_id"), client.localStorage().value("lumivale_device_id"));
        QVERIFY(session->isMicActive());

        // The peer plays the service, so the recorded client lines are left out.
        for (const ProtocolFixtureLine &line : readProtocolFixture(QStringLiteral("detected_question.jsonl")))
            if (!line.fromClient)
                peer.send(line.text());
        // The entry appears with the question but gets its answer only when the stream ends, so
        // the two need separate waits.
        QTRY_COMPARE(session->qaHistory()->count(), 1);
        QTRY_COMPARE(session->qaHistory()->entries().first().answer, QStringLiteral("I led it."));
        QCOMPARE(session->transcriptList()->count(), 1);
        const auto line = session->transcriptList()->entries().first();
        QCOMPARE(line.text, QStringLiteral("Can you walk me through the Kafka migration"));
        QCOMPARE(line.speaker, QStringLiteral("Interviewer"));
        QCOMPARE(session->currentQuestion(), line.text);
        QCOMPARE(session->fullAnswer(), QStringLiteral("I led it."));
        QCOMPARE(session->pauseStatus(), QStringLiteral("triggered"));

        // The indicator follows a lost connection, the reconnection, then a refusal.
        peer.drop();
        QTRY_COMPARE(session->connectionState(), State::Reconnecting);
        QCOMPARE(session->reconnectAttempt(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(session->connectionState(), State::Connected, 10000);
        QCOMPARE(session->reconnectAttempt(), 0);
        peer.close(4002, QStringLiteral("Session already completed"));
        QTRY_COMPARE(session->connectionState(), State::Refused);
        QCOMPARE(session->connectionRefusal(), QStringLiteral("Session already completed"));
        QCOMPARE(session->connectionRefusalCode(), 4002);

        peer.refuseWith(0);
        // A refusal ends the retries. A new session id makes the engine connect again, once the
        // peer accepts clients.
        session->setSessionId(QStringLiteral("s-2"));
        QTRY_COMPARE(session->connectionState(), State::Connected);
        hud.reset();
        // The session dies together with its item, at once. The peer learns of the closed socket
        // through the event loop, so that check has to wait.
        QVERIFY(!session);
        QTRY_COMPARE(peer.openClients(), 0);
    }
};

// Qt Quick items need a GUI application, not just a core one.
QTEST_MAIN(TestLiveSessionFactory)
#include "tst_livesessionfactory.moc"
