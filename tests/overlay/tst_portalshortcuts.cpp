/*
 * Runs PortalGlobalShortcuts over a real session bus against a fake portal that has its own
 * connection and thread. Calls from the backend reach handleMessage, which records them under a
 * mutex and answers with a request path followed by a Response signal. The test thread polls those
 * records and sends Activated signals back through the same bus. The fake must be on its thread
 * and registered before a backend is created, and that thread must stop before the fake is
 * deleted.
 */
#include "overlay/platform/portal/PortalGlobalShortcuts.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace lumivale;

namespace {

// The desktop's GlobalShortcuts portal, as small as the HUD needs it: it
// makes sessions, keeps the keys it is asked to bind, answers on request
// objects as the real portal does, and presses a key on demand.
class FakeShortcutsPortal : public QDBusVirtualObject {
public:
    explicit FakeShortcutsPortal(QDBusConnection bus)
        : m_bus(std::move(bus))
    {
    }

    // What it was asked, read by the test's thread.
    QString session() const
    {
        // The portal's thread writes these fields while the test reads them, so each getter copies
        // its value under the lock.
        QMutexLocker lock(&m_mutex);
        return m_session;
    }
    // Shortcut id -> preferred trigger, from the last BindShortcuts.
    QMap<QString, QString> triggers() const
    {
        QMutexLocker lock(&m_mutex);
        return m_triggers;
    }
    // Counts requests, not keys: two keys handed over together add one.
    int bindRequests() const
    {
        QMutexLocker lock(&m_mutex);
        return m_bindRequests;
    }

    QString introspect(const QString &) const override { return {}; }

    // Returning false tells Qt the message was not handled. The lock is held throughout, so a
    // reader never sees a half-filled trigger map.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        QMutexLocker lock(&m_mutex);
        const QString member = message.member();
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")
            && member == QLatin1String("Get")) {
            // Whichever property is asked for, the answer is an unsigned 1, wrapped in
            // QDBusVariant because Get returns a variant.
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(1U))));
            return true;
        }
        if (message.interface() != QLatin1String(PortalGlobalShortcuts::interface))
            return false;
        const QVariantList arguments = message.arguments();
        if (member == QLatin1String("CreateSession")) {
            // Qt delivers a map argument still marshalled, as a QDBusArgument, so it has to be
            // cast before its entries can be read.
            const QVariantMap options = qdbus_cast<QVariantMap>(arguments.at(0).value<QDBusArgument>());
            // Sender :1.42 with token abc gets a session path ending in session/1_42/abc.
            m_session = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                            .arg(senderPath(message),
                                options.value(QStringLiteral("session_handle_token")).toString());
            answer(message, connection, options, { { QStringLiteral("session_handle"), m_session } });
            return true;
        }
        if (member == QLatin1String("BindShortcuts")) {
            ++m_bindRequests;
            // Each request replaces the whole set, so a key left out of a later request disappears
            // here.
            m_triggers.clear();
            // Must be const: on a non-const QDBusArgument, beginStructure() picks the overload
            // that writes instead of the one that reads.
            const QDBusArgument shortcuts = arguments.at(1).value<QDBusArgument>();
            shortcuts.beginArray();
            while (!shortcuts.atEnd()) {
                QString id;
                QVariantMap properties;
                shortcuts.beginStructure();
                shortcuts >> id >> properties;
                shortcuts.endStructure();
                // A shortcut without a preferred trigger is stored with an empty string, and a
                // repeated id keeps its last trigger.
                m_triggers.insert(id, properties.value(QStringLiteral("preferred_trigger")).toString());
            }
            shortcuts.endArray();
            const QVariantMap options = qdbus_cast<QVariantMap>(arguments.at(3).value<QDBusArgument>());
            answer(message, connection, options, {});
            return true;
        }
        return false;
    }

    // Runs on the caller's thread and needs no lock, as it touches none of the recorded fields.
    // The session and id are not checked, so a test can send ones the backend should ignore.
    void press(const QString &sessionHandle, const QString &id)
    {
        QDBusMessage activated = QDBusMessage::createSignal(QLatin1String(PortalGlobalShortcuts::path),
            QLatin1String(PortalGlobalShortcuts::interface), QStringLiteral("Activated"));
        // The C++ types set the signal's signature, here osta{sv}; a plain int in place of
        // qulonglong would change it.
        activated << QVariant::fromValue(QDBusObjectPath(sessionHandle)) << id << qulonglong(1234)
                  << QVariantMap();
        m_bus.send(activated);
    }

private:
    static QString senderPath(const QDBusMessage &message)
    {
        // Drops the leading colon of the unique bus name and replaces its dots, so :1.42 becomes
        // 1_42, which is valid in an object path.
        QString sender = message.service().mid(1);
        return sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    }

    void answer(const QDBusMessage &call, const QDBusConnection &connection, const QVariantMap &options,
        const QVariantMap &results)
    {
        // Built from the sender and its handle_token, so the caller can work out the path and
        // listen before calling. The Response follows the reply at once, and a listener added only
        // after the reply could miss it.
        const QString request
            = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                  .arg(senderPath(call), options.value(QStringLiteral("handle_token")).toString());
        connection.send(call.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QDBusMessage response = QDBusMessage::createSignal(
            request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        // Response code 0 means success in the portal protocol.
        response << 0U << results;
        m_bus.send(response);
    }

    QDBusConnection m_bus;
    // Guards the three fields below; mutable so that the const getters can lock it.
    mutable QMutex m_mutex;
    QString m_session;
    QMap<QString, QString> m_triggers;
    int m_bindRequests = 0;
};

} // namespace

// The Wayland backend against a fake portal on the test's private session
// bus: the keys are handed over in the portal's words, and the portal's
// Activated signal becomes the action.
class PortalShortcutsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs a session bus: run with-test-env.sh");
        QVERIFY2(!PortalGlobalShortcuts::offeredOn(QDBusConnection::sessionBus()),
            "a real portal is on the test's bus");
        // A second, named connection gives the fake its own bus name, so that messages between it
        // and the backend really cross the bus.
        m_portalBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal")));
        m_portal = std::make_unique<FakeShortcutsPortal>(*m_portalBus);
        // The portal answers on a thread of its own, as a separate program would,
        // so that the backend's blocking question about it gets its answer.
        m_portalThread.start();
        // Moved before it is registered, so that even the first call is handled on the portal's
        // thread.
        m_portal->moveToThread(&m_portalThread);
        QVERIFY(
            m_portalBus->registerVirtualObject(QLatin1String(PortalGlobalShortcuts::path), m_portal.get()));
        // The name is claimed after the object is in place, so whoever sees the service also finds
        // its object.
        QVERIFY(m_portalBus->registerService(QLatin1String(PortalGlobalShortcuts::service)));
        QVERIFY(PortalGlobalShortcuts::offeredOn(QDBusConnection::sessionBus()));
    }

    void triggerText_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("trigger");
        QTest::newRow("enter") << "Ctrl+Alt+Return"
                               << "CTRL+ALT+Return";
        QTest::newRow("letter") << "Ctrl+Alt+S"
                                << "CTRL+ALT+s";
        QTest::newRow("page") << "Ctrl+Alt+PgUp"
                              << "CTRL+ALT+Page_Up";
        QTest::newRow("shift arrow") << "Ctrl+Alt+Shift+Left"
                                     << "CTRL+ALT+SHIFT+Left";
        // Modifiers come out in a fixed order, not the one typed: Meta is written first here but
        // LOGO ends up after ALT.
        QTest::newRow("super") << "Meta+Alt+H"
                               << "ALT+LOGO+h";
    }
    void triggerText()
    {
        QFETCH(QString, keys);
        QFETCH(QString, trigger);
        QCOMPARE(
            PortalGlobalShortcuts::triggerFor(QKeySequence::fromString(keys, QKeySequence::PortableText)),
            trigger);
    }

    void bindsThroughTheSessionAndHearsActivated()
    {
        PortalGlobalShortcuts shortcuts(QDBusConnection::sessionBus());
        QSignalSpy activated(&shortcuts, &GlobalShortcuts::activated);
        // Bound before the session exists: handed over once it does, in one request.
        QVERIFY(
            shortcuts.bind(QStringLiteral("answer"), QKeySequence(QStringLiteral("Ctrl+Alt+Return"))).ok());
        QVERIFY(shortcuts.bind(QStringLiteral("hide"), QKeySequence(QStringLiteral("Ctrl+Alt+H"))).ok());
        QTRY_VERIFY(!shortcuts.sessionHandle().isEmpty());
        QCOMPARE(shortcuts.sessionHandle(), m_portal->session());
        // Binding follows session creation asynchronously, so a known handle does not yet mean the
        // keys have arrived.
        QTRY_COMPARE(m_portal->triggers().size(), 2);
        QCOMPARE(m_portal->triggers().value(QStringLiteral("answer")), QStringLiteral("CTRL+ALT+Return"));
        QCOMPARE(m_portal->triggers().value(QStringLiteral("hide")), QStringLiteral("CTRL+ALT+h"));

        m_portal->press(m_portal->session(), QStringLiteral("hide"));
        QTRY_COMPARE(activated.size(), 1);
        QCOMPARE(activated.at(0).at(0).toString(), QStringLiteral("hide"));

        // Another program's session, and an id we never bound, are not ours.
        m_portal->press(
            QStringLiteral("/org/freedesktop/portal/desktop/session/other/x"), QStringLiteral("answer"));
        m_portal->press(m_portal->session(), QStringLiteral("nudge-left"));
        m_portal->press(m_portal->session(), QStringLiteral("answer"));
        // A wrongly accepted press would also bring the count to 2, so the wait and second
        // comparison are there to catch a third signal.
        QTRY_COMPARE(activated.size(), 2);
        QTest::qWait(100);
        QCOMPARE(activated.size(), 2);
        QCOMPARE(activated.at(1).at(0).toString(), QStringLiteral("answer"));

        // A key changed later is handed over again, with the others.
        const int requests = m_portal->bindRequests();
        // An empty key sequence takes the shortcut out of the next request.
        QVERIFY(shortcuts.bind(QStringLiteral("hide"), QKeySequence()).ok());
        QTRY_COMPARE(m_portal->bindRequests(), requests + 1);
        // The count and the map change under one lock, so once the new count is seen the map is
        // complete.
        QCOMPARE(m_portal->triggers().keys(), QStringList { QStringLiteral("answer") });
    }

    void cleanupTestCase()
    {
        // Null when initTestCase stopped at one of its first checks, since cleanup runs even then.
        if (m_portalBus) {
            m_portalBus->unregisterService(QLatin1String(PortalGlobalShortcuts::service));
            m_portalBus->unregisterObject(QLatin1String(PortalGlobalShortcuts::path));
        }
        m_portalThread.quit();
        m_portalThread.wait();
        // Deleted only once its thread has finished, so no message can still be in handleMessage.
        m_portal.reset();
    }

private:
    QThread m_portalThread;
    std::unique_ptr<QDBusConnection> m_portalBus;
    std::unique_ptr<FakeShortcutsPortal> m_portal;
};

QTEST_MAIN(PortalShortcutsTest)
#include "tst_portalshortcuts.moc"
