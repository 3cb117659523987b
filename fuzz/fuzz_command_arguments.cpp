#include "shell/ArgumentObject.h"
#include "shell/ArgumentReader.h"

#include <QStringList>

#include <cstdlib>

using lumivale::ArgumentObject;
using lumivale::ArgumentReader;
using lumivale::Result;

namespace {

// A value, or a refusal that names the command and the key, whatever the key holds.
template <typename T> void expectNamed(const Result<T> &result, const QString &key)
{
    if (!result
        && !result.error().startsWith(QStringLiteral("invalid args `%1` for command `fuzz`: ").arg(key)))
        std::abort();
}

} // namespace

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
        expectNamed(reader.boolean(key), key);
        expectNamed(reader.number(key), key);
        expectNamed(reader.index(key), key);
        expectNamed(reader.string(key), key);
        expectNamed(reader.optionalString(key), key);
        expectNamed(reader.rectList(key), key);
    }
    return 0;
}
