#include "server/config/SigningKey.h"

#include "server/auth/RandomToken.h"
#include "server/config/ServerConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

namespace lumivale::server {

namespace {

constexpr auto OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

Result<QByteArray> checkedKey(QByteArray key, const QString &source)
{
    if (key.size() < SigningKey::MinimumBytes)
        return Result<QByteArray>::failure(
            QStringLiteral("The signing key from %1 is too short (at least %2 bytes).")
                .arg(source)
                .arg(SigningKey::MinimumBytes));
    return key;
}

} // namespace

Result<QByteArray> SigningKey::load(const ServerConfig &config)
{
    // A named file wins over the environment; made when it does not exist
    // yet, but never replaced when it exists and cannot be read.
    if (!config.jwtKeyFileGiven && !config.jwtSecret.isEmpty())
        return checkedKey(config.jwtSecret, QStringLiteral("LUMIVALE_JWT_SECRET"));
    if (QFileInfo::exists(config.jwtKeyFile) || QFileInfo(config.jwtKeyFile).isSymLink())
        return readFile(config.jwtKeyFile);
    return create(config.jwtKeyFile);
}

Result<QByteArray> SigningKey::readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result<QByteArray>::failure(
            QStringLiteral("Cannot read the signing key %1: %2").arg(path, file.errorString()));
    if (file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther))
        qWarning().noquote() << "[Lumivale Server] The signing key file" << path
                             << "is readable by other users; make it readable by its owner only (chmod 600).";
    return checkedKey(file.readAll().trimmed(), path);
}

Result<QByteArray> SigningKey::create(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // NewOnly: never overwrite a key another server made a moment ago. The
    // permissions are narrowed while the file is still empty.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !file.setPermissions(OwnerOnly))
        return Result<QByteArray>::failure(
            QStringLiteral("Cannot create the signing key %1: %2").arg(path, file.errorString()));
    const QByteArray key = randomBytes(48).toBase64();
    if (file.write(key + '\n') != key.size() + 1 || !file.flush()) {
        file.remove();
        return Result<QByteArray>::failure(QStringLiteral("Cannot write the signing key %1").arg(path));
    }
    qInfo().noquote() << "[Lumivale Server] Made a new token signing key:" << path;
    return key;
}

} // namespace lumivale::server
