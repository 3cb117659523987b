/*
 * Looks up the user's key first, then replays the stored answer, refuses, or runs the action with
 * an observer on the reply that records the answer. A SHA-256 fingerprint of method, path and body
 * tells a retry from a different request.
 */
#include "server/portal/Idempotency.h"

#include "server/http/HttpRequest.h"
#include "server/store/IdempotencyRepository.h"

#include <QCryptographicHash>

namespace lumivale::server {

namespace {

QString fingerprintOf(const HttpRequest &request)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::number(int(request.method())));
    hash.addData(request.path().toUtf8());
    // The newline marks where the path ends, so /a with body b doesn't hash like /ab with no body.
    hash.addData(QByteArrayView("\n"));
    hash.addData(request.body());
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

void Idempotency::run(const HttpRequest &request, const ReplyPtr &reply, const QString &userId,
    const std::function<void()> &action)
{
    const QString key = QString::fromUtf8(request.header("Idempotency-Key")).trimmed();
    if (key.isEmpty()) {
        action();
        return;
    }
    if (key.size() > MaxKeyLength) {
        reply->error(400, QStringLiteral("The Idempotency-Key is too long."));
        return;
    }
    const QString fingerprint = fingerprintOf(request);
    if (const auto stored = m_store.find(userId, key)) {
        if (stored->fingerprint != fingerprint)
            reply->error(
                422, QStringLiteral("This Idempotency-Key was already used for a different request."));
        else
            reply->send(
                stored->status, stored->body, stored->contentType, { { "Idempotent-Replayed", "true" } });
        return;
    }
    // Set before the action runs, because the action may answer at once.
    reply->setObserver(
        [this, userId, key, fingerprint](int status, const QByteArray &body, const QByteArray &type) {
            // Server errors aren't stored, so a retry after a 500 runs the action again, while a
            // 400 is replayed.
            if (status < 500)
                m_store.store(userId, key, { fingerprint, status, type, body });
        });
    action();
}

} // namespace lumivale::server
