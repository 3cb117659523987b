#pragma once

#include "CommandInvoker.h"

#include <QHash>
#include <QList>
#include <QPair>

// A command table given by the test: the commands it names answer what it
// says, every other name is unknown, as with the shell's dispatcher.
class ScriptedCommands : public lumivale::CommandInvoker {
public:
    QHash<QString, lumivale::CommandReply> replies;
    QList<QPair<QString, QJsonObject>> calls;

    lumivale::CommandReply invoke(const QString &name, const QJsonObject &args) override
    {
        calls.append({ name, args });
        return replies.value(
            name, lumivale::CommandReply::failure(QStringLiteral("command %1 not found").arg(name)));
    }

    QStringList names() const
    {
        QStringList list;
        for (const auto &call : calls)
            list.append(call.first);
        return list;
    }
};
