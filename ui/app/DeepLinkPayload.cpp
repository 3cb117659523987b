/*
 * Turns the text of a link into a DeepLinkPayload, and a payload into a log line with its tokens
 * masked. parse() takes the values from the URL's query when the link is a valid URL with a
 * scheme, and otherwise searches the raw text for them. An empty value counts as missing, so
 * callers need only test the optionals.
 */
#include "ui/app/DeepLinkPayload.h"

#include "core/TokenMasking.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace lumivale {

namespace {

std::optional<QString> nonEmpty(const QString &value)
{
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

std::optional<QString> queryValue(const QUrlQuery &query, const QString &key)
{
    return query.hasQueryItem(key) ? nonEmpty(query.queryItemValue(key, QUrl::FullyDecoded)) : std::nullopt;
}

// The text between "scheme://" (or "scheme:") and the query or fragment.
QString pathPart(const QString &url)
{
    // Without a colon indexOf() gives -1 and the path starts at 0. With the scheme "lumivale" the
    // colon is at 8, so the path starts at 9, or at 11 after two slashes.
    qsizetype start = url.indexOf(QLatin1Char(':')) + 1;
    if (url.mid(start, 2) == QLatin1String("//"))
        start += 2;
    static const QRegularExpression queryOrFragment(QStringLiteral("[?#]"));
    const qsizetype end = url.indexOf(queryOrFragment, start);
    return url.mid(start, end < 0 ? -1 : end - start);
}

// The value after the first "key=" up to the next "&", percent-decoded.
std::optional<QString> rawValue(const QString &url, const QString &key)
{
    const qsizetype at = url.indexOf(key + QLatin1Char('='));
    if (at < 0)
        return std::nullopt;
    // For the key "token" in "token=ab&state=x", at is 0, start is 6 and end is 8, which gives
    // "ab". Without a "&" the length -1 takes the rest.
    const qsizetype start = at + key.size() + 1;
    const qsizetype end = url.indexOf(QLatin1Char('&'), start);
    return nonEmpty(QUrl::fromPercentEncoding(url.mid(start, end < 0 ? -1 : end - start).toUtf8()));
}

QString fallbackAction(const QString &url)
{
    return url.contains(QLatin1String("start-session")) ? QStringLiteral("start-session")
                                                        : QStringLiteral("open");
}

} // namespace

DeepLinkPayload DeepLinkPayload::parse(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    // The scheme is asked for as well, because QUrl accepts a bare word as a valid relative URL.
    const bool readable = parsed.isValid() && !parsed.scheme().isEmpty();
    const QUrlQuery query(parsed);
    const auto value = [&](const char *key) {
        const QString name = QLatin1String(key);
        return readable ? queryValue(query, name) : rawValue(url, name);
    };
    DeepLinkPayload payload;
    payload.rawUrl = url;
    payload.token = value("token");
    payload.sessionId = value("session_id");
    // "session_id" wins; "id" counts only when the former is missing or empty.
    if (!payload.sessionId)
        payload.sessionId = value("id");
    payload.state = value("state");
    payload.error = value("error");
    payload.action = readable ? pathPart(url) : QString();
    // A readable link without a path may name its action in the query. A broken link goes straight
    // to the text search, which ends in "start-session" or "open", so the action is not left
    // empty.
    if (payload.action.isEmpty())
        payload.action = (readable ? value("action") : std::nullopt).value_or(fallbackAction(url));
    return payload;
}

bool DeepLinkPayload::isSessionRequest() const
{
    // A session id is enough by itself, whatever the action says.
    return action == QLatin1String("start-session") || action == QLatin1String("session")
        || sessionId.has_value();
}

QString DeepLinkPayload::describe() const
{
    const auto orNull = [](const std::optional<QString> &value) {
        return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
    };
    // A token shows as "***" and a missing one as null, so the log still tells the two apart.
    const QJsonObject shown {
        { QStringLiteral("token"), token ? QJsonValue(QStringLiteral("***")) : QJsonValue(QJsonValue::Null) },
        { QStringLiteral("sessionId"), orNull(sessionId) },
        { QStringLiteral("action"), action },
        { QStringLiteral("error"), orNull(error) },
        { QStringLiteral("rawUrl"), maskedTokens(rawUrl) },
    };
    return QString::fromUtf8(QJsonDocument(shown).toJson(QJsonDocument::Compact));
}

} // namespace lumivale
