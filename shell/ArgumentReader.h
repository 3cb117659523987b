#pragma once

#include "overlay/ClickableRect.h"
#include "shell/ArgumentObject.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <optional>

namespace lumivale {

// Decodes one command's arguments by the command table's type rules. Every
// failure names the command and the key: "invalid args `<key>` for command
// `<command>`: <reason>".
class ArgumentReader {
public:
    ArgumentReader(QString command, const ArgumentObject &arguments);

    // JSON true or false only.
    Result<bool> boolean(const QString &key) const;
    // Any JSON number, integral or not.
    Result<double> number(const QString &key) const;
    // A whole JSON number of zero or more that fits std::size_t.
    Result<std::size_t> index(const QString &key) const;
    Result<QString> string(const QString &key) const;
    // A string, null, or the key left out.
    Result<std::optional<QString>> optionalString(const QString &key) const;
    // An array whose items are {x, y, width, height} objects or [x, y, width, height] arrays.
    Result<QList<ClickableRect>> rectList(const QString &key) const;

private:
    template <typename T> Result<T> refuse(const QString &key, const QString &reason) const;
    // The value of a key (undefined when left out); a key given twice is refused.
    Result<QJsonValue> given(const QString &key) const;
    // The same, and the key must be there.
    Result<QJsonValue> required(const QString &key) const;
    // A required value of the JSON type that `matches` checks, converted.
    template <typename T, typename Convert>
    Result<T> requiredAs(const QString &key, bool (QJsonValue::*matches)() const, Convert convert,
        const QString &expected) const;

    QString m_command;
    const ArgumentObject &m_arguments;
};

} // namespace lumivale
