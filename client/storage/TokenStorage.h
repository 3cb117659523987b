#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace lumivale {

class AuthTokenStorage;

// The token operations as the screens call them; an empty text means none.
// The token is read from its store once and then served from memory: this
// object is the only writer while the program runs.
class TokenStorage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit TokenStorage(AuthTokenStorage &storage, QObject *parent = nullptr);

    static TokenStorage *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE QString loadAuthToken();
    Q_INVOKABLE void saveAuthToken(const QString &token);
    Q_INVOKABLE void clearAuthToken();

private:
    AuthTokenStorage &m_storage;
    bool m_loaded = false;
    QString m_token;
};

} // namespace lumivale
