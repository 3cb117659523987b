#pragma once

#include "core/Result.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace lumivale {

// One reply per command: a JSON value on success, or the error text.
using CommandReply = Result<QJsonValue>;

// The one road from the interface to the native shell: a command name and a
// JSON object of arguments in, one reply out. The shell's dispatcher
// implements it; tests substitute tables of their own.
class CommandInvoker {
public:
    virtual ~CommandInvoker() = default;
    virtual CommandReply invoke(const QString &name, const QJsonObject &args) = 0;
};

} // namespace lumivale
