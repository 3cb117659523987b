#pragma once

#include "CommandInvoker.h"

#include <QJsonObject>

// A command table without commands: every command fails as an unknown one,
// so the client services take their fallbacks.
class NoCommands : public lumivale::CommandInvoker {
public:
    lumivale::CommandReply invoke(const QString &name, const QJsonObject &) override
    {
        return lumivale::CommandReply::failure(QStringLiteral("command %1 not found").arg(name));
    }
};
