/*
 * Binds system-wide keys through the desktop portal's GlobalShortcuts interface over D-Bus. The
 * constructor subscribes to activations and asks for a session; bind() only stores keys and queues
 * a send, which does nothing until sessionCreated() has stored the session's handle. The portal
 * answers each request later through a Response signal, so refusals arrive as logged warnings, not
 * as return values. An activation is passed on only if it belongs to this session and its action
 * is still in `m_keys`.
 */
#include "overlay/platform/portal/PortalGlobalShortcuts.h"

#include "core/HudActions.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QTimer>

namespace lumivale {

namespace {

const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// One entry of BindShortcuts' a(sa{sv}).
struct PortalShortcut {
    // The action's name; the portal sends it back in Activated, where it is looked up in `m_keys`.
    QString id;
    QVariantMap properties;
};

} // namespace

} // namespace lumivale

// The macro specialises a template of Qt's and must stand at global scope, which is why the
// namespace is closed and reopened around it.
Q_DECLARE_METATYPE(lumivale::PortalShortcut)

namespace lumivale {

namespace {

// Writes the fields in the order of the signature (sa{sv}); the reading operator below must keep
// the same order.
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// The portal's names for the keys whose Qt names differ from the keysym's.
QString keyName(Qt::Key key)
{
    // Letters are sent in lower case: Key_C lies 2 after Key_A, and 'a' + 2 is 'c'.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(char16_t(key - Qt::Key_A + 'a')));
    switch (key) {
    case Qt::Key_PageUp:
        return QStringLiteral("Page_Up");
    case Qt::Key_PageDown:
        return QStringLiteral("Page_Down");
    case Qt::Key_Backspace:
        return QStringLiteral("BackSpace");
    case Qt::Key_Escape:
        return QStringLiteral("Escape");
    case Qt::Key_Delete:
        return QStringLiteral("Delete");
    case Qt::Key_Insert:
        return QStringLiteral("Insert");
    // Qt's Key_Enter is the one on the keypad; the main key is Key_Return and takes the default
    // branch.
    case Qt::Key_Enter:
        return QStringLiteral("KP_Enter");
    default:
        return QKeySequence(key).toString(QKeySequence::PortableText);
    }
}

// The results of a Response: its a{sv}, whichever way it was read.
QVariantMap resultsOf(const QDBusMessage &response)
{
    // The first argument is the response code and the second the results, so a shorter message
    // yields an empty map.
    const QVariantList arguments = response.arguments();
    if (arguments.size() < 2)
        return {};
    const QVariant results = arguments.at(1);
    // QtDBus can deliver a nested map still marshalled, which toMap() would not unpack.
    if (results.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(results.value<QDBusArgument>());
    return results.toMap();
}

} // namespace

PortalGlobalShortcuts::PortalGlobalShortcuts(QDBusConnection bus, QObject *parent)
    : GlobalShortcuts(parent)
    , m_bus(std::move(bus))
{
    // Both types must be registered before sendBindings() marshals a list of them, the element
    // first because the list's signature is built from it.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    m_bus.connect(QLatin1String(service), QLatin1String(path), QLatin1String(interface),
        QStringLiteral("Activated"), this, SLOT(shortcutActivated(QDBusMessage)));

    // The counter is shared with sendBindings(), so each request gets a token, and thus a Response
    // path, of its own.
    const QString token = QStringLiteral("lumivale_session%1").arg(++m_requests);
    expectResponse(token, SLOT(sessionCreated(QDBusMessage)));
    QDBusMessage create = QDBusMessage::createMethodCall(QLatin1String(service), QLatin1String(path),
        QLatin1String(interface), QStringLiteral("CreateSession"));
    create << QVariantMap { { QStringLiteral("handle_token"), token },
        { QStringLiteral("session_handle_token"), QStringLiteral("lumivale") } };
    // Does not wait: the session's handle arrives in sessionCreated().
    m_bus.asyncCall(create);
}

// Waits at most two seconds for the portal, and makes no call if a session was never granted.
PortalGlobalShortcuts::~PortalGlobalShortcuts()
{
    // Closing the session releases every key the portal holds for us.
    if (!m_session.isEmpty())
        m_bus.call(QDBusMessage::createMethodCall(QLatin1String(service), m_session,
                       QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")),
            QDBus::Block, 2000);
}

// Asks for the interface's version property only to see whether it answers; the number is ignored.
// An error or no reply within three seconds gives false, and the caller is blocked meanwhile.
bool PortalGlobalShortcuts::offeredOn(const QDBusConnection &bus)
{
    if (!bus.isConnected())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(QLatin1String(service), QLatin1String(path),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QLatin1String(interface) << QStringLiteral("version");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

// Builds the portal's trigger text, modifiers first: Ctrl+Shift+A becomes "CTRL+SHIFT+a". Only the
// first combination of a sequence is used.
QString PortalGlobalShortcuts::triggerFor(const QKeySequence &keys)
{
    if (keys.isEmpty())
        return {};
    const QKeyCombination combination = keys[0];
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    QStringList parts;
    if (modifiers & Qt::ControlModifier)
        parts.append(QStringLiteral("CTRL"));
    if (modifiers & Qt::AltModifier)
        parts.append(QStringLiteral("ALT"));
    if (modifiers & Qt::ShiftModifier)
        parts.append(QStringLiteral("SHIFT"));
    if (modifiers & Qt::MetaModifier)
        parts.append(QStringLiteral("LOGO"));
    parts.append(keyName(combination.key()));
    return parts.join(QLatin1Char('+'));
}

// Stores or, for empty keys, forgets the action's keys and reports success at once; what the
// portal decides is known only later. Three calls in a row queue a single sendBindings() that
// carries all three, because std::exchange() returns false only for the first.
Status PortalGlobalShortcuts::bind(const QString &action, const QKeySequence &keys)
{
    if (keys.isEmpty())
        m_keys.remove(action);
    else
        m_keys.insert(action, keys);
    // One request for all the keys bound in one go, as the portal wants them.
    if (!std::exchange(m_sendQueued, true))
        QTimer::singleShot(0, this, [this] {
            // Cleared before sending, so that a later bind() queues a new request.
            m_sendQueued = false;
            sendBindings();
        });
    return {};
}

void PortalGlobalShortcuts::unbindAll()
{
    m_keys.clear();
}

QString PortalGlobalShortcuts::expectResponse(const QString &token, const char *slot)
{
    // The portal names the request after our bus name and the token; we
    // listen before asking, so that a quick answer is not missed.
    QString sender = m_bus.baseService().mid(1);
    // A bus name ":1.42" has lost its colon above and becomes "1_42", the form used in the
    // request's path.
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString request
        = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    m_bus.connect(QLatin1String(service), request, requestInterface, QStringLiteral("Response"), this, slot);
    return request;
}

void PortalGlobalShortcuts::sessionCreated(const QDBusMessage &response)
{
    const QVariantList arguments = response.arguments();
    // Code 0 means granted. On anything else the session stays empty, so later sends return early.
    if (arguments.isEmpty() || arguments.first().toUInt() != 0) {
        qWarning("[Lumivale] The desktop refused system-wide shortcuts");
        return;
    }
    const QVariant handle = resultsOf(response).value(QStringLiteral("session_handle"));
    // The handle may come as a string or as an object path; both are reduced to the path's text.
    m_session = handle.canConvert<QDBusObjectPath>() && handle.userType() == qMetaTypeId<QDBusObjectPath>()
        ? handle.value<QDBusObjectPath>().path()
        : handle.toString();
    // Keys bound before the session existed were held back by sendBindings() and go out now.
    if (!m_keys.isEmpty())
        sendBindings();
}

void PortalGlobalShortcuts::sendBindings()
{
    if (m_session.isEmpty())
        return;
    QList<PortalShortcut> shortcuts;
    for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it) {
        // An action that is not in the list of HUD actions is described by its own name.
        const HudAction *action = hudactions::find(it.key());
        shortcuts.append({ it.key(),
            { { QStringLiteral("description"), action ? QString::fromUtf8(action->title) : it.key() },
                { QStringLiteral("preferred_trigger"), triggerFor(it.value()) } } });
    }
    const QString token = QStringLiteral("lumivale_bind%1").arg(++m_requests);
    expectResponse(token, SLOT(bindingsAnswered(QDBusMessage)));
    QDBusMessage bindCall = QDBusMessage::createMethodCall(QLatin1String(service), QLatin1String(path),
        QLatin1String(interface), QStringLiteral("BindShortcuts"));
    // The session must travel as an object path, not as a string, to match the method's signature.
    bindCall << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariant::fromValue(shortcuts) << QString()
             << QVariantMap { { QStringLiteral("handle_token"), token } };
    m_bus.asyncCall(bindCall);
}

void PortalGlobalShortcuts::bindingsAnswered(const QDBusMessage &response)
{
    const QVariantList arguments = response.arguments();
    if (arguments.isEmpty() || arguments.first().toUInt() != 0)
        qWarning("[Lumivale] The desktop did not take the system-wide shortcuts");
}

void PortalGlobalShortcuts::shortcutActivated(const QDBusMessage &signal)
{
    const QVariantList arguments = signal.arguments();
    if (arguments.size() < 2)
        return;
    // The signal's first two arguments are the session and the shortcut's id; signals for other
    // sessions are dropped.
    const QString session = arguments.at(0).value<QDBusObjectPath>().path();
    if (session != m_session)
        return;
    const QString id = arguments.at(1).toString();
    // The portal may still hold a key that was unbound here; its activation ends at this test.
    if (m_keys.contains(id))
        emit activated(id);
}

} // namespace lumivale
