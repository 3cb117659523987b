/*
 * Keeps the system-wide key of each HUD action and offers the list to QML. keysFor() decides which
 * key applies, from the user's choices in m_chosen or the action's default, and bind() passes it
 * to the desktop and records the outcome in m_errors and m_bound. setBinding() changes a choice,
 * settles conflicts and saves. Constructing the object binds nothing; bindAll() does that, and
 * runs again when a suspension ends.
 */
#include "client/bridge/GlobalKeys.h"

#include "core/DesktopFacilities.h"
#include "core/HudActions.h"
#include "core/JsonFileStore.h"

#include <QJSEngine>
#include <QJsonObject>
#include <QKeySequence>

namespace lumivale {

namespace {

const QString storeKey = QStringLiteral("global_shortcuts");
GlobalKeys *registered = nullptr;

} // namespace

GlobalKeys::GlobalKeys(DesktopFacilities *desktop, JsonFileStore *store, QObject *parent)
    : QObject(parent)
    , m_desktop(desktop)
    , m_store(store)
{
    if (m_store)
        m_chosen = m_store->get(storeKey).toObject().toVariantMap();
    if (m_desktop)
        m_desktop->watchActions(this, [this](const QString &action) { emit triggered(action); });
}

GlobalKeys *GlobalKeys::create(QQmlEngine *, QJSEngine *)
{
    // Without a registered instance QML gets this one, which has no desktop or store: it lists the
    // actions but cannot bind their keys.
    static GlobalKeys *standIn = new GlobalKeys(nullptr, nullptr);
    GlobalKeys *instance = registered ? registered : standIn;
    // QML would otherwise take ownership and could delete an object that C++ still holds.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

// An engine asks for its singleton once, so the instance has to be registered before QML first
// uses it.
void GlobalKeys::setInstance(GlobalKeys *instance)
{
    registered = instance;
}

void GlobalKeys::bindAll()
{
    for (const HudAction &action : hudactions::all()) {
        const QString name = QString::fromLatin1(action.name);
        bind(name, keysFor(name));
    }
    emit bindingsChanged();
}

QString GlobalKeys::keysFor(const QString &action) const
{
    // The test is for presence, not for a non-empty key: a stored empty string means the action
    // has no key, and the default must not come back.
    if (m_chosen.contains(action))
        return m_chosen.value(action).toString();
    const HudAction *known = hudactions::find(action);
    return known ? QString::fromLatin1(known->defaultKeys) : QString();
}

QString GlobalKeys::bind(const QString &action, const QString &keys)
{
    // Nothing reaches the desktop while suspended. A choice made meanwhile is still stored by
    // setBinding() and gets bound by bindAll() on resuming.
    if (m_suspended)
        return m_errors.value(action);
    QString error;
    if (!m_desktop) {
        if (!keys.isEmpty())
            error = QStringLiteral("No system-wide shortcuts here");
    } else if (const Status bound = m_desktop->bindShortcut(action, keys); !bound) {
        error = bound.error();
    }
    if (error.isEmpty())
        m_errors.remove(action);
    else
        m_errors.insert(action, error);
    // Releasing a key also succeeds, so the key must be non-empty too before the action counts as
    // bound.
    if (error.isEmpty() && !keys.isEmpty())
        m_bound.insert(action);
    else
        m_bound.remove(action);
    return error;
}

QVariantList GlobalKeys::bindings() const
{
    QVariantList list;
    for (const HudAction &action : hudactions::all()) {
        const QString name = QString::fromLatin1(action.name);
        const QString keys = keysFor(name);
        list.append(QVariantMap {
            { QStringLiteral("name"), name },
            { QStringLiteral("title"), QString::fromUtf8(action.title) },
            { QStringLiteral("keys"), keys },
            { QStringLiteral("display"), keyText(keys) },
            { QStringLiteral("defaultKeys"), QString::fromLatin1(action.defaultKeys) },
            { QStringLiteral("error"), m_errors.value(name) },
        });
    }
    return list;
}

QVariantMap GlobalKeys::chips() const
{
    QVariantMap chips;
    for (const HudAction &action : hudactions::all()) {
        const QString name = QString::fromLatin1(action.name);
        // Only keys the desktop accepted are shown. Suspension leaves m_bound alone, so the chips
        // stay in place during it.
        if (m_bound.contains(name))
            chips.insert(name, keyText(keysFor(name)));
    }
    return chips;
}

QString GlobalKeys::setBinding(const QString &action, const QString &keys)
{
    if (!hudactions::find(action))
        return QStringLiteral("No action \"%1\"").arg(action);
    // Keys are compared as text, so they are brought to one spelling first: "ctrl+shift+a" becomes
    // "Ctrl+Shift+A". Default keys are compared as written and need that same spelling.
    const QString portable
        = QKeySequence::fromString(keys, QKeySequence::PortableText).toString(QKeySequence::PortableText);
    // Two actions never share a key: the one that had it gives it up.
    for (const HudAction &other : hudactions::all()) {
        const QString name = QString::fromLatin1(other.name);
        if (name != action && !portable.isEmpty() && keysFor(name) == portable) {
            // The empty choice is stored so that the other action does not fall back to a default
            // equal to this key. Its binding is released before the key is requested again below.
            m_chosen.insert(name, QString());
            bind(name, QString());
        }
    }
    const QString error = bind(action, portable);
    // The choice is kept even if the desktop refused it, so bindings() lists the key beside its
    // error and the next bindAll() tries it again.
    m_chosen.insert(action, portable);
    if (m_store) {
        m_store->set(storeKey, QJsonObject::fromVariantMap(m_chosen));
        if (const Status saved = m_store->save(); !saved)
            qWarning("[Lumivale] The shortcut could not be saved: %s", qPrintable(saved.error()));
    }
    emit bindingsChanged();
    return error;
}

void GlobalKeys::setSuspended(bool suspended)
{
    if (m_suspended == suspended)
        return;
    if (suspended && m_desktop) {
        // This goes to the desktop directly rather than through bind(), which would clear m_bound
        // and the recorded errors.
        for (const HudAction &action : hudactions::all())
            (void)m_desktop->bindShortcut(QString::fromLatin1(action.name), QString());
    }
    // The flag must change before bindAll(), because bind() returns early while it is set.
    m_suspended = suspended;
    if (!suspended)
        bindAll();
}

QString GlobalKeys::resetBinding(const QString &action)
{
    const HudAction *known = hudactions::find(action);
    // The default is stored as an explicit choice and, like any other, takes the key from an
    // action that holds it. An unknown action gets the error from setBinding().
    return setBinding(action, known ? QString::fromLatin1(known->defaultKeys) : QString());
}

QString GlobalKeys::keyText(const QString &portable)
{
    return QKeySequence::fromString(portable, QKeySequence::PortableText).toString(QKeySequence::NativeText);
}

} // namespace lumivale
