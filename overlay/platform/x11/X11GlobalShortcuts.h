#pragma once

#include "overlay/GlobalShortcuts.h"

#include <QAbstractNativeEventFilter>
#include <QHash>

#include <xcb/xcb.h>

namespace lumivale {

// System-wide keys as passive grabs on the root window: the X server sends
// the grabbed key to us and to nobody else, and the keyboard focus stays
// where it was. Each key is grabbed four times, with and without CapsLock and
// NumLock, since the server matches the lock modifiers exactly too.
class X11GlobalShortcuts : public GlobalShortcuts, public QAbstractNativeEventFilter {
public:
    // The application's own X connection (Qt's), or the one given.
    explicit X11GlobalShortcuts(xcb_connection_t *connection, QObject *parent = nullptr);
    ~X11GlobalShortcuts() override;

    Status bind(const QString &action, const QKeySequence &keys) override;
    void unbindAll() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Grab {
        xcb_keycode_t keycode = 0;
        std::uint16_t modifiers = 0;
    };

    // All four lock variants, or none (and the grabs made undone) with the reason.
    Status grab(const Grab &grab, const QKeySequence &keys);
    void ungrab(const Grab &grab);
    QList<std::uint16_t> lockVariants() const;
    xcb_keycode_t keycodeFor(std::uint32_t keysym) const;
    std::uint16_t numLockMask() const;

    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    std::uint16_t m_numLock;
    QHash<QString, Grab> m_grabs;
    // A key held down repeats as a release and a press with the same time;
    // a held panic key must not hide and show the HUD by turns.
    xcb_keycode_t m_released = 0;
    xcb_timestamp_t m_releasedAt = 0;
};

} // namespace lumivale
