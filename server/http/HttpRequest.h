#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <optional>

namespace lumivale::server {

// A copy of what a handler needs from one request, so that a handler that
// answers later (after a language model has spoken) can keep it.
class HttpRequest {
public:
    HttpRequest(QHttpServerRequest::Method method, const QUrl &url,
        QList<QPair<QByteArray, QByteArray>> headers, QByteArray body, QHostAddress peer,
        QStringList pathParams);

    QHttpServerRequest::Method method() const { return m_method; }
    const QString &path() const { return m_path; }
    const QStringList &pathParams() const { return m_params; }
    const QUrlQuery &query() const { return m_query; }
    const QByteArray &body() const { return m_body; }

    // Header lookup ignores the name's case.
    QByteArray header(const QByteArray &name) const;
    QString cookie(const QString &name) const;
    // The client's address: the peer's, or, when the peer is one of the
    // trusted proxies, the last address it added to X-Forwarded-For.
    QHostAddress clientAddress(const QList<QHostAddress> &trustedProxies) const;
    // The token of "Authorization: Bearer <token>", empty when absent.
    QString bearerToken() const;
    // The body as a JSON object; none when it is not one.
    std::optional<QJsonObject> jsonObject() const;
    // The body of an application/x-www-form-urlencoded form.
    QUrlQuery formFields() const;

private:
    QHttpServerRequest::Method m_method;
    QString m_path;
    QStringList m_params;
    QUrlQuery m_query;
    QByteArray m_body;
    QHostAddress m_peer;
    QList<QPair<QByteArray, QByteArray>> m_headers;
};

QString formValue(const QUrlQuery &form, const QString &key);

} // namespace lumivale::server
