#pragma once

#include "core/CommandInvoker.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QVariantList>

#include <mutex>

namespace lumivale {

// A command table given by the test: the commands it names answer what it
// says, every other name is unknown, as with the shell's dispatcher. The
// audio check calls it from a thread of its own.
class ScriptedCommands : public CommandInvoker {
public:
    QHash<QString, CommandReply> replies;
    QList<QPair<QString, QJsonObject>> calls;

    CommandReply invoke(const QString &name, const QJsonObject &args) override
    {
        const std::lock_guard lock(m_mutex);
        calls.append({ name, args });
        return replies.value(name, CommandReply::failure(QStringLiteral("command %1 not found").arg(name)));
    }

    // The arguments of every call of one name, oldest first.
    QVariantList argumentsOf(const QString &name) const
    {
        QVariantList found;
        for (const auto &[called, args] : calls)
            if (called == name)
                found.append(args.toVariantMap());
        return found;
    }

private:
    std::mutex m_mutex;
};

} // namespace lumivale
