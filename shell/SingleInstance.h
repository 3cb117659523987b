#pragma once

#include <QLocalServer>
#include <QObject>
#include <QStringList>

namespace lumivale {

// One running program per user. The first start listens on a local socket
// in the user's runtime directory that only this user may open; a later
// start hands its deep links, or the action it was started for, to it over
// that socket and exits.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // The socket is <user runtime dir>/lumivale-desktop.sock.
    explicit SingleInstance(QObject *parent = nullptr);

    // True when another instance was reached and took the links: this process should exit.
    bool handOverToRunningInstance(const QStringList &links);
    // True when another instance was reached and took the action (a name of HudActions.h).
    bool handActionToRunningInstance(const QString &action);
    // Starts serving later starts, taking over a socket left by a crash; false
    // when the socket cannot be made or another instance serves it already.
    bool listen();
    QString listenError() const;

signals:
    void linksHandedOver(const QStringList &links);
    void actionHandedOver(const QString &action);

private:
    bool send(const QByteArray &message);
    void receive();

    QString m_socketPath;
    QLocalServer m_server;
};

} // namespace lumivale
