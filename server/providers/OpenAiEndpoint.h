#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QStringList>
#include <QUrl>

class QNetworkReply;

namespace lumivale::server {

// What the chat and transcription clients share about an OpenAI-compatible
// service: where a path lives under the base address, how the key is sent,
// and how a failure is put into words without ever repeating the key.
class OpenAiEndpoint {
public:
    OpenAiEndpoint(QUrl baseUrl, QString apiKey, int timeoutMs);

    QNetworkRequest request(const QString &path) const;
    // Lets reply follow a redirect only within the base address's origin:
    // the key must never travel to another host.
    void followSameOriginOnly(QNetworkReply *reply) const;
    // The reply's failure in words for a client: the status only. The
    // service's own message goes to the log (masked): it may carry anything.
    QString failureText(QNetworkReply *reply, const QByteArray &body) const;
    // Logs a message the service sent (masked) and gives a client `shown`.
    QString reported(const QString &serviceMessage, const QString &shown) const;
    // text with the key masked out, in every form it may be echoed in:
    // as is, percent-encoded, Base64 (any alignment), JSON-escaped.
    QString redacted(QString text) const;
    // The base address as it may appear in a log line (no user info, no query).
    QString displayAddress() const;

private:
    QUrl m_base;
    QString m_key;
    QStringList m_keyForms; // the key's encodings, longest first
    int m_timeoutMs;
};

} // namespace lumivale::server
