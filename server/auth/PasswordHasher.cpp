/*
 * Makes and checks password hashes through libsodium. The salt and cost travel inside the stored
 * string, so verify() needs nothing but that string and the password.
 */
#include "server/auth/PasswordHasher.h"

#include "server/auth/RandomToken.h"

#include <sodium.h>

namespace lumivale::server {

QString PasswordHasher::hash(const QString &password)
{
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    // STRBYTES counts the terminating zero, which is where fromLatin1 stops.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return {};
    return QString::fromLatin1(out);
}

bool PasswordHasher::verify(const QString &hash, const QString &password)
{
    ensureSodium();
    const QByteArray stored = hash.toLatin1();
    const QByteArray utf8 = password.toUtf8();
    // An empty hash, such as hash() gives on failure, matches no password.
    return !stored.isEmpty()
        && crypto_pwhash_str_verify(stored.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}

void PasswordHasher::verifyDummy(const QString &password)
{
    static const QString dummy = hash(QStringLiteral("lumivale-timing-equaliser"));
    verify(dummy, password);
}

} // namespace lumivale::server
