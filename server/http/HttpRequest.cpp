/*
 * Holds one request's data and parses parts of it on demand: headers, cookies, the bearer token,
 * and JSON or form bodies. Absent or malformed input gives an empty value, or nullopt for JSON, so
 * callers check the result and expect no exception.
 */
#include "server/http/HttpRequest.h"

#include <QJsonDocument>
#include <QUrl>

namespace lumivale::server {

HttpRequest::HttpRequest(QHttpServerRequest::Method method, const QUrl &url,
    QList<QPair<QByteArray, QByteArray>> headers, QByteArray body, QHostAddress peer, QStringList pathParams)
    : m_method(method)
    , m_path(url.path())
    , m_params(std::move(pathParams))
    , m_query(url)
    , m_body(std::move(body))
    , m_peer(std::move(peer))
    , m_headers(std::move(headers))
{
}

QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : m_headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString HttpRequest::cookie(const QString &name) const
{
    const QList<QByteArray> pairs = header("Cookie").split(';');
    for (const QByteArray &pair : pairs) {
        const qsizetype eq = pair.indexOf('=');
        // Splits at the first '=' only, so "sid=ab=c" yields "ab=c"; a pair without a name is
        // skipped.
        if (eq > 0 && QString::fromUtf8(pair.left(eq).trimmed()) == name)
            return QString::fromUtf8(pair.mid(eq + 1).trimmed());
    }
    return {};
}

QHostAddress HttpRequest::clientAddress(const QList<QHostAddress> &trustedProxies) const
{
    if (!trustedProxies.contains(m_peer))
        return m_peer;
    // Earlier entries may be the client's own invention; the last is the one the proxy added. A
    // missing or unparsable entry falls back to the peer.
    const QHostAddress forwarded(QString::fromLatin1(header("X-Forwarded-For").split(',').last().trimmed()));
    return forwarded.isNull() ? m_peer : forwarded;
}

QString HttpRequest::bearerToken() const
{
    const QByteArray value = header("Authorization").trimmed();
    static const QByteArray prefix = "bearer ";
    // The value is already trimmed, so "Bearer" with nothing after it is 6 characters against the
    // prefix's 7 and gives an empty token.
    if (value.size() <= prefix.size() || !value.left(prefix.size()).toLower().startsWith(prefix))
        return {};
    return QString::fromLatin1(value.mid(prefix.size()).trimmed());
}

std::optional<QJsonObject> HttpRequest::jsonObject() const
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(m_body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

QUrlQuery HttpRequest::formFields() const
{
    // '+' stands for a space in forms; QUrlQuery keeps it literal.
    QByteArray body = m_body;
    // Must happen before percent-decoding: "a+b%2Bc" becomes "a b%2Bc" here and "a b+c" in
    // formValue(), keeping the encoded plus.
    body.replace('+', ' ');
    return QUrlQuery(QString::fromLatin1(body));
}

QString formValue(const QUrlQuery &form, const QString &key)
{
    return form.queryItemValue(key, QUrl::FullyDecoded);
}

} // namespace lumivale::server
