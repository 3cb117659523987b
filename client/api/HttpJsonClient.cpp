/*
 * Turns an HttpRequest into a Qt network request and the reply into an HttpAnswer. send() first
 * checks the address when a token travels with the request, then sets the policies, headers and
 * deadline and hands it to the network manager. When the reply finishes, a lambda reads the status
 * and body, or composes an error text with the tokens masked, and calls done.
 */
#include "client/api/HttpJsonClient.h"

#include "client/net/BearerTransport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>

namespace lumivale {

namespace {

// Some network errors quote the address, which may hold the token.
QString withoutSecrets(QString text, const QStringList &secrets)
{
    // An empty secret is skipped because QString::replace() with an empty pattern would insert the
    // asterisks around every character.
    for (const QString &secret : secrets) {
        if (!secret.isEmpty())
            text.replace(secret, QStringLiteral("***"));
    }
    return text;
}

// Nothing here aborts a reply: a cancelled one ran out of its deadline
// (Qt reports an expired transfer timeout as a cancel).
bool timedOut(QNetworkReply::NetworkError error)
{
    return error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError;
}

} // namespace

HttpJsonClient::HttpJsonClient(QNetworkAccessManager *network, QObject *parent)
    : QObject(parent)
    , m_network(network)
{
}

void HttpJsonClient::send(const HttpRequest &request, std::function<void(const HttpAnswer &)> done)
{
    if (!request.bearerToken.isEmpty() || !request.tokenInUrl.isEmpty()) {
        const Status allowed = checkBearerTransport(request.url);
        if (!allowed) {
            // The refusal goes through a zero timer, so that done runs from the event loop, as it
            // does for a reply.
            QTimer::singleShot(0, this, [done = std::move(done), error = allowed.error()] {
                done(HttpAnswer { false, 0, {}, error });
            });
            return;
        }
    }

    QNetworkRequest networkRequest(request.url);
    networkRequest.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    if (!request.bearerToken.isEmpty())
        networkRequest.setRawHeader("Authorization", "Bearer " + request.bearerToken.toUtf8());
    if (request.jsonBody)
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    for (const auto &[name, value] : request.extraHeaders)
        networkRequest.setRawHeader(name, value);
    // Qt takes 0 as no time-out at all, so a deadline of 0 ms or less becomes 1 ms.
    if (request.deadline)
        networkRequest.setTransferTimeout(int(std::max<qint64>(1, request.deadline->count())));

    QNetworkReply *reply = m_network->sendCustomRequest(
        networkRequest, request.method, request.jsonBody.value_or(QByteArray()));
    // The lambda may run after the request is gone, so it holds copies. An address can be quoted
    // percent-encoded, hence the last form: a token a+b is also masked as a%2Bb.
    const QStringList secrets { request.bearerToken, request.tokenInUrl,
        QString::fromLatin1(QUrl::toPercentEncoding(request.tokenInUrl)) };
    const std::optional<std::chrono::milliseconds> deadline = request.deadline;
    connect(reply, &QNetworkReply::finished, this, [reply, secrets, deadline, done = std::move(done)] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        HttpAnswer answer;
        // A status, not the lack of an error, marks the server as reached: a 404 is an error to
        // Qt, yet its status and body are passed on.
        answer.reached = status.isValid();
        answer.status = status.toInt();
        // A reply cut short at its deadline is closed, with nothing to read.
        answer.body = reply->isOpen() ? reply->readAll() : QByteArray();
        if (!answer.reached)
            answer.error = deadline && timedOut(reply->error())
                ? QStringLiteral("no answer within %1 ms").arg(deadline->count())
                : withoutSecrets(reply->errorString(), secrets);
        done(answer);
    });
}

} // namespace lumivale
