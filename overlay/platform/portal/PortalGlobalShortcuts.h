#pragma once

#include "overlay/GlobalShortcuts.h"

#include <QDBusConnection>
#include <QHash>

class QDBusMessage;

namespace lumivale {

// System-wide keys on Wayland, where no program may grab keys itself: the
// desktop portal's GlobalShortcuts interface. One session is made at start;
// the keys are handed over as a whole (the desktop may ask the user to
// confirm or change them), and the portal tells us when one is pressed.
class PortalGlobalShortcuts : public GlobalShortcuts {
    Q_OBJECT

public:
    static constexpr const char *service = "org.freedesktop.portal.Desktop";
    static constexpr const char *path = "/org/freedesktop/portal/desktop";
    static constexpr const char *interface = "org.freedesktop.portal.GlobalShortcuts";

    explicit PortalGlobalShortcuts(QDBusConnection bus, QObject *parent = nullptr);
    ~PortalGlobalShortcuts() override;

    // Whether the desktop's portal serves the interface on this bus.
    static bool offeredOn(const QDBusConnection &bus);
    // The portal's trigger text ("CTRL+ALT+Return") for a key combination.
    static QString triggerFor(const QKeySequence &keys);

    Status bind(const QString &action, const QKeySequence &keys) override;
    void unbindAll() override;

    // The session's object path once the portal made it; empty before.
    QString sessionHandle() const { return m_session; }

private slots:
    void sessionCreated(const QDBusMessage &response);
    void bindingsAnswered(const QDBusMessage &response);
    void shortcutActivated(const QDBusMessage &signal);

private:
    // Subscribes `slot` to the Response of the request made with this token.
    QString expectResponse(const QString &token, const char *slot);
    void sendBindings();

    QDBusConnection m_bus;
    QString m_session;
    QHash<QString, QKeySequence> m_keys;
    bool m_sendQueued = false;
    int m_requests = 0;
};

} // namespace lumivale
