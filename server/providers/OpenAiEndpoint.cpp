#include "server/providers/OpenAiEndpoint.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

namespace lumivale::server {

namespace {
constexpr qsizetype kMaxFailureChars = 300;
}

OpenAiEndpoint::OpenAiEndpoint(QUrl baseUrl, QString apiKey, int timeoutMs)
    : m_base(std::move(baseUrl))
    , m_key(std::move(apiKey))
    , m_timeoutMs(timeoutMs)
{
}

QNetworkRequest OpenAiEndpoint::request(const QString &path) const
{
    QUrl url = m_base;
    QString basePath = url.path();
    while (basePath.endsWith(u'/'))
        basePath.chop(1);
    url.setPath(basePath + path);
    QNetworkRequest request(url);
    if (!m_key.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + m_key.toUtf8());
    request.setTransferTimeout(m_timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    return request;
}

QString OpenAiEndpoint::failureText(QNetworkReply *reply, const QByteArray &body) const
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString detail;
    const QJsonObject error = QJsonDocument::fromJson(body).object().value(u"error").toObject();
    if (!error.isEmpty())
        detail = error.value(u"message").toString();
    if (detail.isEmpty())
        detail = reply->errorString();
    QString text = status > 0 ? QStringLiteral("HTTP %1: %2").arg(status).arg(detail) : detail;
    // Masked before shortening: a cut through the key would leave its start in the clear.
    return redacted(text).left(kMaxFailureChars);
}

QString OpenAiEndpoint::redacted(QString text) const
{
    if (!m_key.isEmpty())
        text.replace(m_key, QStringLiteral("***"));
    return text;
}

QString OpenAiEndpoint::displayAddress() const
{
    return m_base.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

} // namespace lumivale::server
