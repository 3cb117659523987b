/*
 * Resolves and prepares the per-user data directory.
 */
#include "core/AppConfig.h"

#include <QDir>
#include <QStandardPaths>

namespace lumivale {

QString userDataDir()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QLatin1Char('/') + AppConfig::identifier;
    QDir().mkpath(dir);
    // Done on every call, so an existing folder is narrowed too; the owner needs the execute bit
    // to enter it.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

} // namespace lumivale
