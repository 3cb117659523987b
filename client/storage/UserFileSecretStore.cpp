/*
 * Keeps the secret as the UTF-8 content of one file, with the plain functions here doing the work
 * behind the callback interface. A write replaces the file as a whole or leaves the earlier one as
 * it was.
 */
#include "client/storage/UserFileSecretStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace lumivale {

UserFileSecretStore::UserFileSecretStore(QString filePath)
    : m_filePath(std::move(filePath))
{
}

Result<QString> UserFileSecretStore::readNow() const
{
    QFile file(m_filePath);
    // No file means no secret, not a failure.
    if (!file.exists())
        return QString();
    if (!file.open(QIODevice::ReadOnly))
        return Result<QString>::failure(file.errorString());
    return QString::fromUtf8(file.readAll());
}

Status UserFileSecretStore::writeNow(const QString &secret)
{
    if (!QDir().mkpath(QFileInfo(m_filePath).absolutePath()))
        return Status::failure(QStringLiteral("cannot create the folder of %1").arg(m_filePath));
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        return Status::failure(file.errorString());
    // QSaveFile writes into a fresh temporary file; narrowing it before the
    // secret goes in leaves no moment when others could read it.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return Status::failure(file.errorString());
    const QByteArray bytes = secret.toUtf8();
    // A short write returns before commit(), and QSaveFile then discards its temporary file. The
    // count is in UTF-8 bytes, which can exceed the number of characters.
    if (file.write(bytes) != bytes.size() || !file.commit())
        return Status::failure(file.errorString());
    return {};
}

Status UserFileSecretStore::removeNow()
{
    QFile file(m_filePath);
    // A file that is already gone counts as removed, so the call can be repeated.
    if (file.exists() && !file.remove())
        return Status::failure(file.errorString());
    return {};
}

} // namespace lumivale
