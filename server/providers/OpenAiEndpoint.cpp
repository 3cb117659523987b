/*
 * Builds requests to one service and words their failures, masking the key in what it logs.
 * request() sets address, key, timeout and a redirect policy that waits for approval, which
 * followSameOriginOnly() gives or refuses, so a reply needs both. Failure messages pass through
 * reported(), which logs a shortened copy after redacted() has masked it and returns only the
 * caller's own wording. The forms to mask are worked out once, in the constructor.
 */
#include "server/providers/OpenAiEndpoint.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

#include <algorithm>

namespace lumivale::server {

namespace {

constexpr qsizetype kMaxLoggedChars = 300;

// The forms a service may echo a key in. Base64 of a key inside a longer
// text depends on where it starts: the part that does not depend on the
// neighbouring bytes is masked, for each of the three alignments.
QStringList keyForms(const QString &key)
{
    if (key.isEmpty())
        return {};
    const QByteArray raw = key.toUtf8();
    // The JSON form comes from a one-element array, minus the bracket and quote at each end.
    QStringList forms = { key, QString::fromLatin1(QUrl::toPercentEncoding(key)),
        QString::fromLatin1(QUrl::toPercentEncoding(key)).toLower(),
        QString::fromLatin1(QJsonDocument(QJsonArray { key }).toJson(QJsonDocument::Compact))
            .mid(2)
            .chopped(2),
        QString(key).replace(u'/', QStringLiteral("\\/")) };
    QByteArray everyByte;
    for (char c : raw)
        everyByte
            += '%' + QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0').toUpper();
    forms << QString::fromLatin1(everyByte) << QString::fromLatin1(everyByte).toLower();
    for (int offset = 0; offset < 3; ++offset) {
        for (const auto options : { QByteArray::Base64Encoding, QByteArray::Base64UrlEncoding }) {
            // For a 10-byte key at offset 1, head is (4 + 2) / 3 = 2 and stable is 4 * 11 / 3 - 2
            // = 12: two leading characters are dropped and the next 12 depend on the key alone.
            const QByteArray encoded = (QByteArray(offset, '\0') + raw).toBase64(options);
            // Drop the characters that mix in the bytes before and after.
            const qsizetype head = (offset * 4 + 2) / 3;
            const qsizetype stable = 4 * (offset + raw.size()) / 3 - head;
            // A shorter run could match ordinary text and mask it.
            if (stable >= 8)
                forms << QString::fromLatin1(encoded.mid(head, stable));
        }
    }
    forms.removeDuplicates();
    // redacted() replaces in this order. A short form inside a longer one, replaced first, would
    // break the longer match and leave its rest readable.
    std::sort(
        forms.begin(), forms.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return forms;
}

} // namespace

// m_keyForms is computed from m_key, as apiKey has been moved from by then; m_key must therefore
// stay declared before it.
OpenAiEndpoint::OpenAiEndpoint(QUrl baseUrl, QString apiKey, int timeoutMs)
    : m_base(std::move(baseUrl))
    , m_key(std::move(apiKey))
    , m_keyForms(keyForms(m_key))
    , m_timeoutMs(timeoutMs)
{
}

QNetworkRequest OpenAiEndpoint::request(const QString &path) const
{
    QUrl url = m_base;
    QString basePath = url.path();
    // path must begin with a slash: a base path "/v1/" and "/chat/completions" join as
    // "/v1/chat/completions".
    while (basePath.endsWith(u'/'))
        basePath.chop(1);
    url.setPath(basePath + path);
    QNetworkRequest request(url);
    if (!m_key.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + m_key.toUtf8());
    // Aborts a transfer that moves no bytes for this long; 0 sets no limit.
    request.setTransferTimeout(m_timeoutMs);
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    return request;
}

void OpenAiEndpoint::followSameOriginOnly(QNetworkReply *reply) const
{
    // base is copied, since the reply may outlive this endpoint. A relative target is resolved
    // against the reply's address before scheme, host and port are compared.
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, base = m_base](const QUrl &target) {
        const QUrl next = reply->url().resolved(target);
        if (next.scheme() == base.scheme() && next.host() == base.host() && next.port() == base.port())
            emit reply->redirectAllowed();
        else
            reply->abort();
    });
}

QString OpenAiEndpoint::failureText(QNetworkReply *reply, const QByteArray &body) const
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString detail
        = QJsonDocument::fromJson(body).object().value(u"error").toObject().value(u"message").toString();
    if (detail.isEmpty())
        detail = reply->errorString();
    // A redirect refused by followSameOriginOnly() shows up as a cancelled reply that still has
    // its 3xx status. Further down, status 0 means that no HTTP response came.
    if (reply->error() == QNetworkReply::OperationCanceledError && status >= 300 && status < 400)
        return reported(
            detail, QStringLiteral("The service redirected to another address, which was not followed."));
    if (status > 0)
        return reported(detail, QStringLiteral("The service answered HTTP %1.").arg(status));
    return reported(detail, QStringLiteral("The service could not be reached."));
}

QString OpenAiEndpoint::reported(const QString &serviceMessage, const QString &shown) const
{
    // Masked before shortening: a cut through the key would leave its start
    // in the clear. Quoted, so that the service's line breaks stay escaped.
    qWarning() << "[Lumivale Server]" << displayAddress()
               << "failed:" << redacted(serviceMessage).left(kMaxLoggedChars);
    return shown;
}

// text with every copy of key masked, however much of it is percent-encoded.
static QByteArray withoutPercentEncodedCopies(const QByteArray &text, const QByteArray &key)
{
    // Decode, remembering where each decoded byte began in text.
    QByteArray decoded;
    QList<qsizetype> origin;
    for (qsizetype i = 0; i < text.size(); ++i) {
        origin.append(i);
        if (text[i] == '%' && i + 2 < text.size() && isxdigit(static_cast<unsigned char>(text[i + 1]))
            && isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            decoded += char(text.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    // One extra entry, so that a match at the very end has an end offset. For text "x%61b" and key
    // "ab", decoded is "xab" and origin is 0, 1, 4, 5; the match at 1 replaces text from 1 up to 5
    // and gives "x***".
    origin.append(text.size());
    QByteArray result;
    qsizetype copied = 0;
    for (qsizetype at = decoded.indexOf(key); at >= 0; at = decoded.indexOf(key, at + key.size())) {
        result += text.mid(copied, origin[at] - copied) + "***";
        copied = origin[at + key.size()];
    }
    return result + text.mid(copied);
}

QString OpenAiEndpoint::redacted(QString text) const
{
    // An empty key must stop here: it would match everywhere, and the search in
    // withoutPercentEncodedCopies() would never move on.
    if (m_key.isEmpty())
        return text;
    for (const QString &form : m_keyForms)
        text.replace(form, QStringLiteral("***"));
    return QString::fromUtf8(withoutPercentEncodedCopies(text.toUtf8(), m_key.toUtf8()));
}

QString OpenAiEndpoint::displayAddress() const
{
    return m_base.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

} // namespace lumivale::server
