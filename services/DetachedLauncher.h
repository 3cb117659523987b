#pragma once

#include "core/Result.h"

#include <QString>
#include <QStringList>

namespace lumivale {

// Starts a program with its arguments passed as they are (no command shell)
// and does not wait for it. Fails with the system's text when the program is
// not on the executable search path or cannot be started.
Status launchDetached(const QString &program, const QStringList &arguments);

// Whether the program is on the executable search path.
bool isInstalled(const QString &program);

} // namespace lumivale
