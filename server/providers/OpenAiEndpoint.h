#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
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
    // The reply's failure in words: the status and the service's own error
    // message when it sent one, shortened, with the key masked out.
    QString failureText(QNetworkReply *reply, const QByteArray &body) const;
    QString redacted(QString text) const;
    // The base address as it may appear in a log line (no user info, no query).
    QString displayAddress() const;

private:
    QUrl m_base;
    QString m_key;
    int m_timeoutMs;
};

} // namespace lumivale::server
