#include "shell/ArgumentObject.h"
#include "shell/ArgumentReader.h"

#include <QStringList>

using lumivale::ArgumentObject;
using lumivale::ArgumentReader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto arguments = ArgumentObject::parse(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!arguments)
        return 0;
    // Every key the text gave, and one it did not, through every reader.
    QStringList keys = arguments->values.keys();
    keys.append(QStringLiteral("absent"));
    const ArgumentReader reader(QStringLiteral("fuzz"), *arguments);
    for (const QString &key : keys) {
        reader.boolean(key);
        reader.number(key);
        reader.index(key);
        reader.string(key);
        reader.optionalString(key);
        reader.rectList(key);
    }
    return 0;
}
