#include "shell/SingleInstance.h"

#include "core/AppConfig.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace lumivale {

namespace {

constexpr int handOverTimeoutMs = 3000;
// Links are short; a peer that sends more is not one of ours.
constexpr qint64 maxMessageBytes = 64 * 1024;
// A line that carries an action instead of a link: links all begin with their scheme.
const QString actionPrefix = QStringLiteral("action:");

// XDG_RUNTIME_DIR, or a private fallback that Qt creates with mode 0700.
QString socketPathForUser()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QLatin1Char('/')
        + AppConfig::packageName + QStringLiteral(".sock");
}

} // namespace

SingleInstance::SingleInstance(QObject *parent)
    : QObject(parent)
    , m_socketPath(socketPathForUser())
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::receive);
}

bool SingleInstance::handOverToRunningInstance(const QStringList &links)
{
    return send(links.join(QLatin1Char('\n')).toUtf8());
}

bool SingleInstance::handActionToRunningInstance(const QString &action)
{
    return send((actionPrefix + action).toUtf8());
}

bool SingleInstance::send(const QByteArray &message)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(handOverTimeoutMs))
        return false;
    socket.write(message);
    if (!socket.waitForBytesWritten(handOverTimeoutMs) && socket.bytesToWrite() > 0)
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(handOverTimeoutMs);
    return true;
}

bool SingleInstance::listen()
{
    QDir().mkpath(QFileInfo(m_socketPath).absolutePath());
    if (m_server.listen(m_socketPath))
        return true;
    // Another start may have won the race for the socket; only one nobody serves is left from a crash.
    QLocalSocket probe;
    probe.connectToServer(m_socketPath);
    if (!probe.waitForConnected(handOverTimeoutMs)) {
        QLocalServer::removeServer(m_socketPath);
        if (m_server.listen(m_socketPath))
            return true;
    }
    return false;
}

void SingleInstance::receive()
{
    while (QLocalSocket *peer = m_server.nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        connect(peer, &QLocalSocket::readyRead, peer, [peer] {
            if (peer->bytesAvailable() > maxMessageBytes)
                peer->abort();
        });
        connect(peer, &QLocalSocket::readChannelFinished, this, [this, peer] {
            const QString text = QString::fromUtf8(peer->readAll());
            QStringList links;
            for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                if (line.startsWith(actionPrefix))
                    emit actionHandedOver(line.mid(actionPrefix.size()));
                else
                    links.append(line);
            }
            if (!links.isEmpty())
                emit linksHandedOver(links);
        });
    }
}

QString SingleInstance::listenError() const
{
    return QStringLiteral("%1: %2").arg(m_socketPath, m_server.errorString());
}

} // namespace lumivale
