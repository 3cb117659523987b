#include "server/http/RequestHead.h"

#include <cstdlib>

using lumivale::server::RequestHead;

namespace {

bool hasControlCharacter(const QByteArray &text)
{
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7f)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype end = lumivale::server::requestHeadEnd(bytes);
    if (end < 0)
        return 0;
    const auto head = lumivale::server::parseRequestHead(bytes.left(end));
    if (!head)
        return 0;
    // What reaches the routes and the log: a path, and no line breaks that
    // could split a header or a log line.
    if (!head->target.startsWith('/') || hasControlCharacter(head->target)
        || hasControlCharacter(head->method))
        std::abort();
    for (const auto &[name, value] : head->headers) {
        if (name.isEmpty() || name.contains(':') || hasControlCharacter(name) || hasControlCharacter(value))
            std::abort();
    }
    head->keepAlive();
    head->header("Content-Length");
    return 0;
}
