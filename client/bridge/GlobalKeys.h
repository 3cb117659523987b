#pragma once

#include <QObject>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace lumivale {

class DesktopFacilities;
class JsonFileStore;

// The HUD's system-wide keys: each action of HudActions.h gets the key the
// user chose (kept in the settings store), else its default; a key that
// cannot be bound is shown with the reason and left unbound. Announces each
// action asked for from outside the window, by key or by `--action`.
class GlobalKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // One entry per action, in the table's order: {name, title, keys (portable
    // text, empty when none), display (this platform's words), defaultKeys,
    // error (why the key is not bound; empty when it is)}.
    Q_PROPERTY(QVariantList bindings READ bindings NOTIFY bindingsChanged)
    // Action name -> the bound key in this platform's words, for the actions that have one.
    // (Typed var for QML, where an action's name is not a property name.)
    Q_PROPERTY(QVariant chips READ chipsValue NOTIFY bindingsChanged)

public:
    // Without facilities nothing is bound (every key shows as unavailable);
    // without a store the choices last until exit.
    GlobalKeys(DesktopFacilities *desktop, JsonFileStore *store, QObject *parent = nullptr);

    // The instance the program registered, else one that binds nothing.
    static GlobalKeys *create(QQmlEngine *, QJSEngine *);
    static void setInstance(GlobalKeys *instance);

    // Binds every action's key; called once at start.
    void bindAll();

    QVariantList bindings() const;
    QVariantMap chips() const;
    QVariant chipsValue() const { return chips(); }

    // Binds `keys` (portable text; empty: none) to the action and stores the
    // choice. The reason when it could not be bound, else an empty text.
    Q_INVOKABLE QString setBinding(const QString &action, const QString &keys);
    // Back to the action's default key.
    Q_INVOKABLE QString resetBinding(const QString &action);
    // Lets go of every key while the user records a new one (the server would
    // hand a held key to us, not to the recorder), and binds them again after.
    Q_INVOKABLE void setSuspended(bool suspended);

    // Portable key text ("Ctrl+Shift+S") in this platform's words: "Ctrl+Shift+S"
    // on Linux and Windows, "⇧⌘S" on macOS.
    Q_INVOKABLE static QString keyText(const QString &portable);

signals:
    void bindingsChanged();
    void triggered(const QString &action);

private:
    QString keysFor(const QString &action) const;
    QString bind(const QString &action, const QString &keys);

    DesktopFacilities *m_desktop;
    JsonFileStore *m_store;
    // The user's choices, by action; missing: the default.
    QVariantMap m_chosen;
    // Why an action's key is not bound, by action.
    QHash<QString, QString> m_errors;
    // The actions whose key is bound now (or was, before a suspension).
    QSet<QString> m_bound;
    bool m_suspended = false;
};

} // namespace lumivale
