#include "server/http/HttpReply.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lumivale::server {

HttpReply::HttpReply(
    QHttpServerResponder &&responder, QByteArray method, QString path, std::function<void()> onDone)
    : m_responder(std::move(responder))
    , m_socket(m_responder.socket())
    , m_method(std::move(method))
    , m_path(std::move(path))
    , m_onDone(std::move(onDone))
{
    m_timer.start();
}

HttpReply::~HttpReply()
{
    if (m_sent)
        return;
    if (m_socket && m_socket->isOpen()) {
        error(500, QStringLiteral("The server could not answer this request."));
        return;
    }
    m_sent = true;
    qInfo().noquote() << "[Lumivale Server]" << m_method << m_path << "closed by the client"
                      << QStringLiteral("%1ms").arg(m_timer.elapsed());
    if (m_onDone)
        m_onDone();
}

void HttpReply::send(
    int status, const QByteArray &body, const QByteArray &contentType, const HeaderPairs &headers)
{
    if (m_sent)
        return;
    m_sent = true;
    qInfo().noquote() << "[Lumivale Server]" << m_method << m_path << status
                      << QStringLiteral("%1ms").arg(m_timer.elapsed());
    if (m_observer)
        m_observer(status, body, contentType);

    if (m_socket && m_socket->isOpen()) {
        m_responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(status));
        m_responder.writeHeader("Content-Type", contentType);
        m_responder.writeHeader("Content-Length", QByteArray::number(body.size()));
        m_responder.writeHeader("Cache-Control", "no-store");
        m_responder.writeHeader("X-Content-Type-Options", "nosniff");
        for (const auto &[name, value] : headers)
            m_responder.writeHeader(name, value);
        m_responder.writeBody(body);
        // Hand the answer to the system now: a server stopping right after
        // its last answer must not drop it with the socket's buffer.
        m_socket->flush();
    }
    if (m_onDone)
        m_onDone();
}

void HttpReply::json(int status, const QJsonValue &value)
{
    const QByteArray body = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                            : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    send(status, body, "application/json");
}

void HttpReply::error(int status, const QString &message)
{
    json(status, QJsonObject { { "error", message } });
}

void HttpReply::html(int status, const QString &page, const HeaderPairs &headers)
{
    HeaderPairs all = headers;
    all.append(qMakePair(QByteArray("Content-Security-Policy"),
        QByteArray("default-src 'none'; style-src 'unsafe-inline'; form-action 'self';"
                   " frame-ancestors 'none'")));
    all.append(qMakePair(QByteArray("X-Frame-Options"), QByteArray("DENY")));
    send(status, page.toUtf8(), "text/html; charset=utf-8", all);
}

void HttpReply::redirect(const QString &location, const HeaderPairs &headers)
{
    HeaderPairs all = headers;
    all.append(qMakePair(QByteArray("Location"), location.toUtf8()));
    send(303, QByteArray(), "text/plain", all);
}

} // namespace lumivale::server
