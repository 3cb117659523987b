/*
 * Turns key combinations into passive X grabs on the root window and reports their presses as
 * named actions. bind() goes from Qt key to keysym to keycode, adds the modifier mask, and records
 * the pair in m_grabs once the server has accepted it. nativeEventFilter() looks incoming key
 * events up in that same table, so the table and the server's grabs must change together. The
 * NumLock mask is read at construction and shared by grabbing, ungrabbing and matching, which must
 * agree on it.
 */
#include "overlay/platform/x11/X11GlobalShortcuts.h"

#include <QGuiApplication>

#include <cstdlib>
#include <memory>

namespace lumivale {

namespace {

// xcb returns replies and errors as malloc'd blocks that the caller owns, hence free() as the
// deleter.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

constexpr std::uint32_t keysymNumLock = 0xff7f;
constexpr std::uint8_t badAccess = 10;

// The X keysym of a Qt key: Latin-1 keys share their codes (letters as lower
// case, which every layout lists first); the rest come from the table.
std::uint32_t keysymFor(Qt::Key key)
{
    // Has to come before the printable range below, which includes the capitals and would return
    // 'A' (0x41) instead of 'a' (0x61).
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return std::uint32_t(key - Qt::Key_A + 'a');
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return std::uint32_t(key);
    // Function keys are consecutive in both numberings, so F5 becomes 0xffbe + 4 = 0xffc2.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return 0xffbe + std::uint32_t(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Return:
        return 0xff0d;
    case Qt::Key_Enter:
        return 0xff8d;
    case Qt::Key_Backspace:
        return 0xff08;
    case Qt::Key_Tab:
        return 0xff09;
    case Qt::Key_Escape:
        return 0xff1b;
    case Qt::Key_Delete:
        return 0xffff;
    case Qt::Key_Insert:
        return 0xff63;
    case Qt::Key_Home:
        return 0xff50;
    case Qt::Key_End:
        return 0xff57;
    case Qt::Key_Left:
        return 0xff51;
    case Qt::Key_Up:
        return 0xff52;
    case Qt::Key_Right:
        return 0xff53;
    case Qt::Key_Down:
        return 0xff54;
    case Qt::Key_PageUp:
        return 0xff55;
    case Qt::Key_PageDown:
        return 0xff56;
    case Qt::Key_Pause:
        return 0xff13;
    case Qt::Key_Print:
        return 0xff61;
    // Zero stands for "no keysym"; bind() tests for it and reports the key as missing instead of
    // searching the keyboard for it.
    default:
        return 0;
    }
}

// Alt is taken to be Mod1 and Meta to be Mod4. Ctrl+Alt gives 4 | 8 = 12. Other Qt modifiers, such
// as the keypad one, add nothing.
std::uint16_t modifierMaskFor(Qt::KeyboardModifiers modifiers)
{
    std::uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

} // namespace

// numLockMask() already talks to the server through m_connection, so m_connection must stay
// declared before m_numLock in the class.
X11GlobalShortcuts::X11GlobalShortcuts(xcb_connection_t *connection, QObject *parent)
    : GlobalShortcuts(parent)
    , m_connection(connection)
    , m_root(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root)
    , m_numLock(numLockMask())
{
    qGuiApp->installNativeEventFilter(this);
}

X11GlobalShortcuts::~X11GlobalShortcuts()
{
    // Sends requests, so the connection has to outlive this object.
    unbindAll();
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
}

Status X11GlobalShortcuts::bind(const QString &action, const QKeySequence &keys)
{
    // The action's old key goes first, whatever happens next: an empty sequence thereby unbinds
    // the action, and a bind that fails below leaves it without a key.
    if (const auto old = m_grabs.constFind(action); old != m_grabs.constEnd()) {
        ungrab(*old);
        m_grabs.erase(old);
    }
    if (keys.isEmpty())
        return {};
    if (keys.count() != 1)
        return Status::failure(
            QStringLiteral("%1: one key combination only").arg(keys.toString(QKeySequence::NativeText)));
    const QKeyCombination combination = keys[0];
    const std::uint32_t keysym = keysymFor(combination.key());
    const xcb_keycode_t keycode = keysym ? keycodeFor(keysym) : 0;
    if (keycode == 0)
        return Status::failure(
            QStringLiteral("%1: this keyboard has no such key").arg(keys.toString(QKeySequence::NativeText)));
    const Grab wanted { keycode, modifierMaskFor(combination.keyboardModifiers()) };
    // The server would not object to this: a client may grab the same key again, and the later
    // grab replaces its earlier one. Without the check two actions could share a key, and the
    // event filter would report just the first it finds.
    for (auto it = m_grabs.cbegin(); it != m_grabs.cend(); ++it) {
        if (it->keycode == wanted.keycode && it->modifiers == wanted.modifiers)
            return Status::failure(QStringLiteral("%1 is already bound to %2")
                                       .arg(keys.toString(QKeySequence::NativeText), it.key()));
    }
    const Status grabbed = grab(wanted, keys);
    if (grabbed)
        m_grabs.insert(action, wanted);
    return grabbed;
}

void X11GlobalShortcuts::unbindAll()
{
    for (const Grab &grab : std::as_const(m_grabs))
        ungrab(grab);
    m_grabs.clear();
}

Status X11GlobalShortcuts::grab(const Grab &grab, const QKeySequence &keys)
{
    // The grabs are asynchronous on both devices: a grabbed key never freezes
    // the keyboard or the pointer of the program the user is in.
    QList<xcb_void_cookie_t> cookies;
    // All requests are sent before the first answer is awaited, which saves a wait on the server
    // for each variant. Every cookie is then checked, even after a failure, so that no error is
    // left uncollected.
    const QList<std::uint16_t> variants = lockVariants();
    for (const std::uint16_t locks : variants)
        cookies.append(xcb_grab_key_checked(m_connection, 1, m_root, grab.modifiers | locks, grab.keycode,
            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    // BadAccess means another client holds the key in at least one variant. It wins over other
    // errors when the message is chosen.
    bool taken = false;
    QString otherError;
    for (const xcb_void_cookie_t cookie : cookies) {
        if (const Reply<xcb_generic_error_t> error(xcb_request_check(m_connection, cookie), &std::free);
            error) {
            if (error->error_code == badAccess)
                taken = true;
            else
                otherError = QStringLiteral("%1 cannot be bound (X error %2)")
                                 .arg(keys.toString(QKeySequence::NativeText))
                                 .arg(error->error_code);
        }
    }
    if (!taken && otherError.isEmpty())
        return {};
    // Ungrabbing only releases our own grabs, never the other program's.
    ungrab(grab);
    return Status::failure(taken ? takenError(keys) : otherError);
}

void X11GlobalShortcuts::ungrab(const Grab &grab)
{
    // Must go through the same variants as grab(), or some lock state would keep the key captured.
    // Releasing a variant that was not grabbed does no harm, so a half-made grab can be undone
    // here too.
    for (const std::uint16_t locks : lockVariants())
        xcb_ungrab_key(m_connection, grab.keycode, m_root, grab.modifiers | locks);
    xcb_flush(m_connection);
}

QList<std::uint16_t> X11GlobalShortcuts::lockVariants() const
{
    // With NumLock on Mod2 (16) and CapsLock at 2, the variants are 0, 2, 16 and 18.
    return { 0, XCB_MOD_MASK_LOCK, m_numLock, std::uint16_t(m_numLock | XCB_MOD_MASK_LOCK) };
}

// Fetches the whole keyboard map on each call and returns the lowest keycode that carries the
// keysym in any column, or 0 if there is none or the request fails. Zero is free for this because
// X keycodes start at 8.
xcb_keycode_t X11GlobalShortcuts::keycodeFor(std::uint32_t keysym) const
{
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const Reply<xcb_get_keyboard_mapping_reply_t> mapping(
        xcb_get_keyboard_mapping_reply(m_connection,
            xcb_get_keyboard_mapping(m_connection, setup->min_keycode, std::uint8_t(count)), nullptr),
        &std::free);
    if (!mapping)
        return 0;
    const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perKeycode = mapping->keysyms_per_keycode;
    for (int i = 0; i < count; ++i) {
        for (int column = 0; column < perKeycode; ++column) {
            // The table is flat, one row per keycode: with 7 columns and a lowest keycode of 8,
            // row 28 starts at index 196 and belongs to keycode 36.
            if (keysyms[i * perKeycode + column] == keysym)
                return xcb_keycode_t(setup->min_keycode + i);
        }
    }
    return 0;
}

// Looks for the modifier that the NumLock key is attached to. Mod2, the usual place, is assumed
// when the key or the mapping cannot be found.
std::uint16_t X11GlobalShortcuts::numLockMask() const
{
    const xcb_keycode_t numLock = keycodeFor(keysymNumLock);
    const Reply<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr),
        &std::free);
    // Unused slots in the modifier map hold 0, so a missing NumLock key (also 0) must not be
    // searched for.
    if (numLock && mapping) {
        const xcb_keycode_t *keycodes = xcb_get_modifier_mapping_keycodes(mapping.get());
        const int perModifier = mapping->keycodes_per_modifier;
        // The rows run Shift, Lock, Control, Mod1 to Mod5, in the order of the mask bits: a match
        // in row 4 gives 1 << 4 = 16, which is Mod2.
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                if (keycodes[modifier * perModifier + i] == numLock)
                    return std::uint16_t(1U << modifier);
            }
        }
    }
    return XCB_MOD_MASK_2;
}

bool X11GlobalShortcuts::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || m_grabs.isEmpty())
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit only marks events sent by another client, so it is masked off before the type is
    // compared.
    const std::uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto *key = static_cast<const xcb_key_press_event_t *>(message);
    // Only our grabs report keys on the root window.
    if (key->event != m_root)
        return false;
    // Reduces the state to what modifierMaskFor() can produce. Ctrl+Alt with NumLock on Mod2
    // arrives as 4 + 8 + 16 = 28 and becomes 12; pressed mouse buttons drop out as well.
    const std::uint16_t ignored = XCB_MOD_MASK_LOCK | m_numLock;
    const std::uint16_t held = key->state & ~ignored
        & (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
    for (auto it = m_grabs.cbegin(); it != m_grabs.cend(); ++it) {
        if (it->keycode == key->detail && it->modifiers == held) {
            // A release at time 5000 followed by a press of the same key at 5000 is auto-repeat
            // and stays silent; a press with a later time counts as new. The release must
            // therefore be recorded even though it triggers nothing.
            const bool repeat = key->detail == m_released && key->time == m_releasedAt;
            if (type == XCB_KEY_RELEASE) {
                m_released = key->detail;
                m_releasedAt = key->time;
            } else if (!repeat) {
                emit activated(it.key());
            }
            return true;
        }
    }
    return false;
}

} // namespace lumivale
