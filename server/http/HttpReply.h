#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpSocket>

#include <functional>
#include <memory>

namespace lumivale::server {

class HttpConnection;

using HeaderPairs = QList<QPair<QByteArray, QByteArray>>;

// The one answer to one request. It may be sent later than the handler
// returns; if the client has gone by then, the answer is dropped. Sending
// writes the request's log line (method, path without query, status, time).
class HttpReply {
public:
    using Observer = std::function<void(int status, const QByteArray &body, const QByteArray &contentType)>;

    HttpReply(HttpConnection *connection, quint64 slot, QByteArray method, QString path,
        std::function<void()> onDone);
    ~HttpReply();
    HttpReply(const HttpReply &) = delete;
    HttpReply &operator=(const HttpReply &) = delete;

    void send(
        int status, const QByteArray &body, const QByteArray &contentType, const HeaderPairs &headers = {});
    void json(int status, const QJsonValue &value);
    // {"error": message}
    void error(int status, const QString &message);
    void html(int status, const QString &page, const HeaderPairs &headers = {});
    void redirect(const QString &location, const HeaderPairs &headers = {});

    // The client's connection; null once it has gone.
    QTcpSocket *socket() const;
    // Called once with what was sent (used to remember idempotent answers).
    void setObserver(Observer observer) { m_observer = std::move(observer); }

private:
    QPointer<HttpConnection> m_connection;
    quint64 m_slot;
    QByteArray m_method;
    QString m_path;
    QElapsedTimer m_timer;
    std::function<void()> m_onDone;
    Observer m_observer;
    bool m_sent = false;
};

using ReplyPtr = std::shared_ptr<HttpReply>;

} // namespace lumivale::server
