#include "server/http/RequestHead.h"

#include <cstdlib>

using lumivale::server::RequestHead;

namespace {

// What would split a header or a log line in two, or end a C string early.
bool breaksALine(const QByteArray &text)
{
    return text.contains('\r') || text.contains('\n') || text.contains('\0');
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
    if (!head->target.startsWith('/') || head->target.contains(' ') || breaksALine(head->target)
        || breaksALine(head->method))
        std::abort();
    for (const auto &[name, value] : head->headers) {
        if (name.isEmpty() || name.contains(':') || breaksALine(name) || breaksALine(value))
            std::abort();
    }
    head->keepAlive();
    head->header("Content-Length");
    return 0;
}
