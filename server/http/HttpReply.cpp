/*
 * Builds and sends the single HTTP answer to a request and tells the server when that request is
 * finished. The helpers for JSON, errors, pages and redirects shape a body and headers and end in
 * send(), which checks the headers, writes the log line, informs the observer and fills the
 * request's slot on the connection. m_sent makes the first answer final. A reply destroyed
 * unanswered sends a 500 itself while the socket is open, because an unfilled slot would hold back
 * the later answers on that connection.
 */
#include "server/http/HttpReply.h"

#include "server/http/HttpConnection.h"
#include "server/http/LogField.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace lumivale::server {

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 303:
        return "See Other";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 413:
        return "Content Too Large";
    case 422:
        return "Unprocessable Content";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// A header a handler built from outside input must not split the answer.
bool isSafeHeader(const QByteArray &name, const QByteArray &value)
{
    for (char c : name + value) {
        // Plain char may be signed, and a UTF-8 byte such as 0xC3 would then be negative and count
        // as below 0x20. The cast keeps it at 195, so it passes, while CR (13) and LF (10) are
        // refused.
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7f)
            return false;
    }
    return !name.isEmpty();
}

} // namespace

HttpReply::HttpReply(
    HttpConnection *connection, quint64 slot, QByteArray method, QString path, std::function<void()> onDone)
    : m_connection(connection)
    , m_slot(slot)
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
    if (socket() && socket()->isOpen()) {
        error(500, QStringLiteral("The server could not answer this request."));
        return;
    }
    m_sent = true;
    qInfo().noquote() << "[Lumivale Server]" << logField(QString::fromLatin1(m_method)) << logField(m_path)
                      << "closed by the client" << QStringLiteral("%1ms").arg(m_timer.elapsed());
    // The server counts unfinished requests through this callback, so it must run here too, where
    // send() never did.
    if (m_onDone)
        m_onDone();
}

QTcpSocket *HttpReply::socket() const
{
    // Null in two cases: the QPointer cleared itself when the connection was deleted, or the
    // connection gave its socket away for a WebSocket.
    return m_connection ? m_connection->socket() : nullptr;
}

void HttpReply::send(
    int status, const QByteArray &body, const QByteArray &contentType, const HeaderPairs &headers)
{
    if (m_sent)
        return;
    // Checked before m_sent is set, or the 500 sent in place of the refused answer would itself be
    // ignored.
    for (const auto &[name, value] : headers) {
        if (!isSafeHeader(name, value)) {
            qWarning().noquote() << "[Lumivale Server] Refused to send a header with a control character:"
                                 << logField(QString::fromLatin1(name));
            // Passes no extra headers, so this nested call cannot come back here.
            return send(500, R"({"error":"The server could not answer this request."})", "application/json");
        }
    }
    m_sent = true;
    qInfo().noquote() << "[Lumivale Server]" << logField(QString::fromLatin1(m_method)) << logField(m_path)
                      << status << QStringLiteral("%1ms").arg(m_timer.elapsed());
    // Runs even when the client has gone, so an answer nobody received can still be remembered for
    // a retry.
    if (m_observer)
        m_observer(status, body, contentType);

    if (m_connection) {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
        head += "Content-Type: " + contentType + "\r\n";
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        // A handler's own Cache-Control, in whatever case it is written, replaces the no-store
        // default instead of being sent beside it.
        const bool cacheSet = std::any_of(headers.cbegin(), headers.cend(), [](const auto &header) {
            return header.first.compare("Cache-Control", Qt::CaseInsensitive) == 0;
        });
        if (!cacheSet)
            head += "Cache-Control: no-store\r\n";
        head += "X-Content-Type-Options: nosniff\r\n";
        for (const auto &[name, value] : headers)
            head += name + ": " + value + "\r\n";
        // The head goes without its closing blank line: answer() adds that, preceded by
        // "Connection: close" when this slot ends the connection.
        m_connection->answer(m_slot, head, body);
    }
    // Comes after answer(), so the server cannot report itself idle before the connection holds
    // the last answer.
    if (m_onDone)
        m_onDone();
}

void HttpReply::json(int status, const QJsonValue &value)
{
    // A value that is neither array nor object, such as a bare string, becomes an empty object and
    // is sent as {}.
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
        // Forms may hand over to the desktop app: "Start Session" answers
        // with a redirect to its link.
        QByteArray("default-src 'none'; style-src 'self'; font-src 'self'; img-src 'self';"
                   " form-action 'self' lumivale:; frame-ancestors 'none'; base-uri 'none'")));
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
