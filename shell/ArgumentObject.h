#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>

namespace lumivale {

// A command's argument object together with the keys the JSON text gave
// more than once. QJsonObject keeps only one value per key, so a duplicate
// must be caught while the text is still at hand; it is remembered against
// the top-level key it sits in (the key itself, or the one whose value holds
// the duplicated object), so that decoding reports it when it reaches that key.
struct ArgumentObject {
    QJsonObject values;
    // top-level key -> the key found twice inside it (or the key itself)
    QHash<QString, QString> duplicatedKeys;

    static Result<ArgumentObject> parse(const QByteArray &jsonText);
};

} // namespace lumivale
