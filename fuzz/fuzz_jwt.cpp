/*
 * Verifies each input twice, as a whole token and as the signed part of one with a matching
 * HMAC-SHA256, and aborts if an accepted token has no user or has expired.
 */
#include "server/auth/TokenService.h"

#include <QMessageAuthenticationCode>

#include <cstdlib>

using lumivale::server::TokenService;

namespace {

const QByteArray key = QByteArrayLiteral("fuzzing key, 32 bytes long......");
constexpr qint64 now = 1'700'000'000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    // The clock is fixed, so an input that aborts does so again when replayed.
    const TokenService tokens(key, TokenService::DefaultLifetimeSeconds, [] { return now; });
    const auto asSent = tokens.verify(QString::fromUtf8(input));
    // A token expiring exactly at 1'700'000'000 already counts as expired.
    if (asSent && (asSent->userId.isEmpty() || asSent->expiresAt <= now))
        std::abort();
    // The input as "header.payload" under a signature the key really made.
    const QByteArray signature
        = QMessageAuthenticationCode::hash(input, key, QCryptographicHash::Sha256)
              .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const auto signed_ = tokens.verify(QString::fromLatin1(input + '.' + signature));
    if (signed_ && (signed_->userId.isEmpty() || signed_->expiresAt <= now))
        std::abort();
    return 0;
}
