/*
 * Finds programs on the executable search path and starts them detached, reporting failure as a
 * Status.
 */
#include "services/DetachedLauncher.h"

#include <QProcess>
#include <QStandardPaths>

namespace lumivale {

bool isInstalled(const QString &program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

Status launchDetached(const QString &program, const QStringList &arguments)
{
    // Resolved first, so that a missing program gets its own fixed message and the process is
    // started by its full path.
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return Status::failure(QStringLiteral("No such file or directory (os error 2)"));
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    if (!process.startDetached())
        return Status::failure(
            QStringLiteral("%1 could not be started: %2").arg(program, process.errorString()));
    return {};
}

} // namespace lumivale
