#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace lumivale {

class AuthTokenStorage;

// The signed-in user's token as the screens use it; an empty text means
// none. AuthTokenStorage keeps it between runs: it is read from there once
// (asynchronously: `loaded` turns true, with `authToken` set) and then
// served from memory: this object is the only writer while the program
// runs, and a save or a sign-out takes effect in memory at once.
class SignedInToken : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString authToken READ authToken NOTIFY authTokenChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
public:
    explicit SignedInToken(AuthTokenStorage &storage, QObject *parent = nullptr);

    static SignedInToken *create(QQmlEngine *, QJSEngine *);

    QString authToken() const { return m_token; }
    bool loaded() const { return m_loaded; }

    // Starts reading the stored token, once; `loaded` tells when it is there.
    Q_INVOKABLE void loadAuthToken();
    Q_INVOKABLE void saveAuthToken(const QString &token);
    Q_INVOKABLE void clearAuthToken();

signals:
    void authTokenChanged();
    void loadedChanged();
    // The account of this token is no longer the signed-in one: the user
    // signed out, or signed in over it with another token.
    void accountLeft(const QString &token);

private:
    void setToken(const QString &token);

    AuthTokenStorage &m_storage;
    bool m_loading = false;
    bool m_loaded = false;
    QString m_token;
};

} // namespace lumivale
