#pragma once

#include <QByteArray>
#include <QString>

#include <sodium.h>

namespace lumivale::server {

// libsodium must be initialised once before use; repeated calls are cheap.
inline void ensureSodium()
{
    [[maybe_unused]] static const int initialised = sodium_init();
}

inline QByteArray randomBytes(int count)
{
    ensureSodium();
    QByteArray raw(count, Qt::Uninitialized);
    randombytes_buf(raw.data(), size_t(raw.size()));
    return raw;
}

// count bytes of the system's cryptographic randomness, Base64url without padding.
inline QString randomToken(int count = 32)
{
    return QString::fromLatin1(
        randomBytes(count).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace lumivale::server
