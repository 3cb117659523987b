#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace lumivale {

// What came back from one request.
struct HttpAnswer {
    bool reached = false; // an HTTP status came back at all
    int status = 0;
    QByteArray body;
    QString error; // why it could not be made, when !reached

    bool succeeded() const { return reached && status >= 200 && status < 300; }
};

// One HTTP request as the interface sends it.
struct HttpRequest {
    QByteArray method;
    QUrl url;
    // Sent as "Authorization: Bearer <token>" when not empty.
    QString bearerToken;
    // Sent with "Content-Type: application/json" when present.
    std::optional<QByteArray> jsonBody;
    QList<QPair<QByteArray, QByteArray>> extraHeaders;
    // The token when the address itself carries it (in its query).
    QString tokenInUrl;
    // How long the request may go with no byte moving either way before it
    // is given up as not reached. Counted from the last progress, not from
    // the start: a large upload that keeps moving is not cut. None: no limit.
    std::optional<std::chrono::milliseconds> deadline;

    static HttpRequest make(
        QByteArray method, QUrl url, QString bearerToken, std::optional<QByteArray> jsonBody = std::nullopt)
    {
        HttpRequest request;
        request.method = std::move(method);
        request.url = std::move(url);
        request.bearerToken = std::move(bearerToken);
        request.jsonBody = std::move(jsonBody);
        return request;
    }
};

// Sends requests the way every call to the service and the portal goes:
// no cookies, no redirects followed (a redirect must not carry the token
// to another host), no time-out but the request's own deadline, the token
// only where checkBearerTransport allows it. The answer always arrives later, from
// the event loop, never from within send().
class HttpJsonClient : public QObject {
    Q_OBJECT
public:
    explicit HttpJsonClient(QNetworkAccessManager *network, QObject *parent = nullptr);

    void send(const HttpRequest &request, std::function<void(const HttpAnswer &)> done);

private:
    QNetworkAccessManager *m_network;
};

} // namespace lumivale
