#pragma once

#include "core/CommandInvoker.h"
#include "shell/ArgumentObject.h"

#include <QByteArray>
#include <QHash>

#include <functional>

namespace lumivale {

class ArgumentReader;
class SystemCommands;
class WindowCommands;

// The program's eighteen commands: matches a name exactly, decodes its
// arguments in the table's order and calls the body once they all decode.
// A name it does not know answers "command <name> not found"; an argument
// that does not decode answers the reader's error naming command and key.
// In both cases nothing is called, so no state changes. Holds no state.
class CommandDispatcher : public CommandInvoker {
public:
    CommandDispatcher(WindowCommands &window, SystemCommands &system);

    CommandReply invoke(const QString &name, const QJsonObject &args) override;
    // The same from the argument object's JSON text, which also refuses a
    // key given twice (a QJsonObject cannot show that any more).
    CommandReply invokeJson(const QString &name, const QByteArray &argsJson);

private:
    using Handler = std::function<CommandReply(const ArgumentReader &)>;

    CommandReply dispatch(const QString &name, const Result<ArgumentObject> &arguments);

    QHash<QString, Handler> m_handlers;
};

} // namespace lumivale
