#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QThread>
#include <QVariantMap>

// Pointer and keys for a headless GNOME compositor, through its remote
// desktop interface on the session bus: the one way to reach native Wayland
// windows from outside (the X11 test tools reach only XWayland's windows).
// The compositor places the pointer only relative to a screen-cast stream of
// a monitor, so each monitor gets one (PipeWire must run); the session lives
// as long as this object's bus connection does.
class MutterRemoteInput {
public:
    static constexpr int leftButton = 0x110; // BTN_LEFT
    static constexpr int keyA = 30; // KEY_A
    static constexpr int keyEscape = 1; // KEY_ESC
    static constexpr int leftShift = 42; // KEY_LEFTSHIFT

    // The monitors by their connector names and where they lie on the desktop.
    struct Monitor {
        QString connector;
        QRect geometry;
    };

    explicit MutterRemoteInput(const QList<Monitor> &monitors)
        : m_bus(QDBusConnection::sessionBus())
    {
        const QDBusMessage created = m_bus.call(
            QDBusMessage::createMethodCall(remoteDesktop, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                remoteDesktop, QStringLiteral("CreateSession")));
        if (!ok(created, QStringLiteral("CreateSession")))
            return;
        m_session = qvariant_cast<QDBusObjectPath>(created.arguments().value(0)).path();
        QDBusMessage get = QDBusMessage::createMethodCall(remoteDesktop, m_session,
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session") << QStringLiteral("SessionId");
        const QDBusMessage id = m_bus.call(get);
        if (!ok(id, QStringLiteral("SessionId"))) {
            invalidate();
            return;
        }
        const QString sessionId = qvariant_cast<QDBusVariant>(id.arguments().value(0)).variant().toString();

        QDBusMessage cast = QDBusMessage::createMethodCall(screenCast,
            QStringLiteral("/org/gnome/Mutter/ScreenCast"), screenCast, QStringLiteral("CreateSession"));
        cast << QVariantMap { { QStringLiteral("remote-desktop-session-id"), sessionId } };
        const QDBusMessage castSession = m_bus.call(cast);
        if (!ok(castSession, QStringLiteral("ScreenCast.CreateSession"))) {
            invalidate();
            return;
        }
        const QString castPath = qvariant_cast<QDBusObjectPath>(castSession.arguments().value(0)).path();
        for (const Monitor &monitor : monitors) {
            QDBusMessage record = QDBusMessage::createMethodCall(screenCast, castPath,
                QStringLiteral("org.gnome.Mutter.ScreenCast.Session"), QStringLiteral("RecordMonitor"));
            record << monitor.connector << QVariantMap();
            const QDBusMessage stream = m_bus.call(record);
            if (!ok(stream, QStringLiteral("RecordMonitor ") + monitor.connector)) {
                invalidate();
                return;
            }
            m_streams.append(
                { qvariant_cast<QDBusObjectPath>(stream.arguments().value(0)).path(), monitor.geometry });
        }
        if (!call(QStringLiteral("Start"))) {
            invalidate();
            return;
        }
        // The virtual devices take a moment to appear, and the first key of a
        // new keyboard only brings its keymap to the clients: a Shift goes first.
        QThread::msleep(300);
        key(leftShift);
    }

    bool isValid() const { return !m_session.isEmpty(); }
    QString error() const { return m_error; }

    bool moveTo(QPoint target)
    {
        for (const Stream &stream : std::as_const(m_streams)) {
            if (!stream.geometry.contains(target))
                continue;
            const QPoint local = target - stream.geometry.topLeft();
            const bool moved = call(QStringLiteral("NotifyPointerMotionAbsolute"),
                { stream.path, double(local.x()), double(local.y()) });
            QThread::msleep(60);
            return moved;
        }
        m_error = QStringLiteral("no monitor at %1,%2").arg(target.x()).arg(target.y());
        return false;
    }

    bool click(QPoint target)
    {
        if (!moveTo(target) || !call(QStringLiteral("NotifyPointerButton"), { leftButton, true }))
            return false;
        QThread::msleep(40);
        return call(QStringLiteral("NotifyPointerButton"), { leftButton, false });
    }

    bool key(int evdevCode)
    {
        if (!call(QStringLiteral("NotifyKeyboardKeycode"), { uint(evdevCode), true }))
            return false;
        QThread::msleep(30);
        return call(QStringLiteral("NotifyKeyboardKeycode"), { uint(evdevCode), false });
    }

private:
    inline static const QString remoteDesktop = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
    inline static const QString screenCast = QStringLiteral("org.gnome.Mutter.ScreenCast");

    struct Stream {
        QString path;
        QRect geometry;
    };

    bool ok(const QDBusMessage &reply, const QString &what)
    {
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
        m_error = what + QStringLiteral(": ") + reply.errorMessage();
        return false;
    }

    void invalidate() { m_session.clear(); }

    bool call(const QString &method, const QVariantList &arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(
            remoteDesktop, m_session, QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session"), method);
        message.setArguments(arguments);
        return ok(m_bus.call(message), method);
    }

    QDBusConnection m_bus;
    QString m_session;
    QList<Stream> m_streams;
    QString m_error;
};
