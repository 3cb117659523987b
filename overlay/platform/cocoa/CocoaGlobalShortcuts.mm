#include "overlay/platform/cocoa/CocoaGlobalShortcuts.h"

#include <Carbon/Carbon.h>

namespace lumivale {

namespace {

constexpr OSType signature = 'LMVL';

// The virtual key code of a Qt key on an ANSI keyboard.
int virtualKeyFor(Qt::Key key)
{
    static const QHash<int, int> codes {
        { Qt::Key_A, kVK_ANSI_A },
        { Qt::Key_B, kVK_ANSI_B },
        { Qt::Key_C, kVK_ANSI_C },
        { Qt::Key_D, kVK_ANSI_D },
        { Qt::Key_E, kVK_ANSI_E },
        { Qt::Key_F, kVK_ANSI_F },
        { Qt::Key_G, kVK_ANSI_G },
        { Qt::Key_H, kVK_ANSI_H },
        { Qt::Key_I, kVK_ANSI_I },
        { Qt::Key_J, kVK_ANSI_J },
        { Qt::Key_K, kVK_ANSI_K },
        { Qt::Key_L, kVK_ANSI_L },
        { Qt::Key_M, kVK_ANSI_M },
        { Qt::Key_N, kVK_ANSI_N },
        { Qt::Key_O, kVK_ANSI_O },
        { Qt::Key_P, kVK_ANSI_P },
        { Qt::Key_Q, kVK_ANSI_Q },
        { Qt::Key_R, kVK_ANSI_R },
        { Qt::Key_S, kVK_ANSI_S },
        { Qt::Key_T, kVK_ANSI_T },
        { Qt::Key_U, kVK_ANSI_U },
        { Qt::Key_V, kVK_ANSI_V },
        { Qt::Key_W, kVK_ANSI_W },
        { Qt::Key_X, kVK_ANSI_X },
        { Qt::Key_Y, kVK_ANSI_Y },
        { Qt::Key_Z, kVK_ANSI_Z },
        { Qt::Key_0, kVK_ANSI_0 },
        { Qt::Key_1, kVK_ANSI_1 },
        { Qt::Key_2, kVK_ANSI_2 },
        { Qt::Key_3, kVK_ANSI_3 },
        { Qt::Key_4, kVK_ANSI_4 },
        { Qt::Key_5, kVK_ANSI_5 },
        { Qt::Key_6, kVK_ANSI_6 },
        { Qt::Key_7, kVK_ANSI_7 },
        { Qt::Key_8, kVK_ANSI_8 },
        { Qt::Key_9, kVK_ANSI_9 },
        { Qt::Key_Return, kVK_Return },
        { Qt::Key_Enter, kVK_ANSI_KeypadEnter },
        { Qt::Key_Backspace, kVK_Delete },
        { Qt::Key_Delete, kVK_ForwardDelete },
        { Qt::Key_Escape, kVK_Escape },
        { Qt::Key_Tab, kVK_Tab },
        { Qt::Key_Space, kVK_Space },
        { Qt::Key_Left, kVK_LeftArrow },
        { Qt::Key_Right, kVK_RightArrow },
        { Qt::Key_Up, kVK_UpArrow },
        { Qt::Key_Down, kVK_DownArrow },
        { Qt::Key_PageUp, kVK_PageUp },
        { Qt::Key_PageDown, kVK_PageDown },
        { Qt::Key_Home, kVK_Home },
        { Qt::Key_End, kVK_End },
    };
    return codes.value(key, -1);
}

// Qt on macOS calls the Command key Control, and the Control key Meta.
UInt32 carbonModifiers(Qt::KeyboardModifiers modifiers)
{
    UInt32 carbon = 0;
    if (modifiers & Qt::ControlModifier)
        carbon |= cmdKey;
    if (modifiers & Qt::MetaModifier)
        carbon |= controlKey;
    if (modifiers & Qt::AltModifier)
        carbon |= optionKey;
    if (modifiers & Qt::ShiftModifier)
        carbon |= shiftKey;
    return carbon;
}

OSStatus hotKeyPressed(EventHandlerCallRef, EventRef event, void *owner)
{
    EventHotKeyID id {};
    if (GetEventParameter(
            event, kEventParamDirectObject, typeEventHotKeyID, nullptr, sizeof(id), nullptr, &id)
            == noErr
        && id.signature == signature)
        static_cast<CocoaGlobalShortcuts *>(owner)->pressed(id.id);
    return noErr;
}

} // namespace

CocoaGlobalShortcuts::CocoaGlobalShortcuts(QObject *parent)
    : GlobalShortcuts(parent)
{
    const EventTypeSpec pressedType { kEventClassKeyboard, kEventHotKeyPressed };
    EventHandlerRef handler = nullptr;
    InstallApplicationEventHandler(&hotKeyPressed, 1, &pressedType, this, &handler);
    m_handler = handler;
}

CocoaGlobalShortcuts::~CocoaGlobalShortcuts()
{
    unbindAll();
    if (m_handler)
        RemoveEventHandler(static_cast<EventHandlerRef>(m_handler));
}

Status CocoaGlobalShortcuts::bind(const QString &action, const QKeySequence &keys)
{
    for (auto it = m_hotKeys.begin(); it != m_hotKeys.end(); ++it) {
        if (it->first == action) {
            UnregisterEventHotKey(static_cast<EventHotKeyRef>(it->second));
            m_hotKeys.erase(it);
            break;
        }
    }
    if (keys.isEmpty())
        return {};
    const QKeyCombination combination = keys[0];
    const int code = virtualKeyFor(combination.key());
    if (code < 0)
        return Status::failure(QStringLiteral("%1: this key cannot be system-wide")
                                   .arg(keys.toString(QKeySequence::NativeText)));
    const EventHotKeyID id { signature, m_nextId++ };
    EventHotKeyRef ref = nullptr;
    const OSStatus status = RegisterEventHotKey(UInt32(code),
        carbonModifiers(combination.keyboardModifiers()), id, GetApplicationEventTarget(), 0, &ref);
    if (status == eventHotKeyExistsErr)
        return Status::failure(takenError(keys));
    if (status != noErr)
        return Status::failure(QStringLiteral("%1 cannot be bound (error %2)")
                                   .arg(keys.toString(QKeySequence::NativeText))
                                   .arg(int(status)));
    m_hotKeys.insert(id.id, { action, ref });
    return {};
}

void CocoaGlobalShortcuts::unbindAll()
{
    for (const auto &hotKey : std::as_const(m_hotKeys))
        UnregisterEventHotKey(static_cast<EventHotKeyRef>(hotKey.second));
    m_hotKeys.clear();
}

void CocoaGlobalShortcuts::pressed(quint32 id)
{
    const auto found = m_hotKeys.constFind(id);
    if (found != m_hotKeys.constEnd())
        emit activated(found->first);
}

std::unique_ptr<GlobalShortcuts> createGlobalShortcuts(QObject *parent)
{
    return std::make_unique<CocoaGlobalShortcuts>(parent);
}

} // namespace lumivale
