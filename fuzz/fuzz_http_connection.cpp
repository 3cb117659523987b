#include "server/http/RequestReader.h"

#include <cstdlib>
#include <cstring>

using lumivale::server::HttpLimits;
using lumivale::server::RequestHead;
using lumivale::server::RequestReader;

namespace {

HttpLimits smallLimits()
{
    HttpLimits limits;
    limits.maxHeadBytes = 1024;
    limits.maxBodyBytes = 4096;
    limits.maxUploadBodyBytes = 16384;
    return limits;
}

// What a connection would do with a stream that arrives in the given
// pieces: read as far as the reader has room, take every step, and stop at
// a refusal. The steps it took, as text to compare.
QList<QByteArray> readAsAConnection(
    const HttpLimits &limits, const QByteArray &stream, const QList<qsizetype> &cuts)
{
    RequestReader reader(limits, [&limits](const RequestHead &head) {
        return head.target.startsWith("/upload") ? limits.maxUploadBodyBytes : limits.maxBodyBytes;
    });
    QList<QByteArray> steps;
    QByteArray arrived; // in the socket, not yet read
    qsizetype sent = 0;
    for (qsizetype cut : cuts) {
        arrived += stream.mid(sent, cut - sent);
        sent = cut;
        for (;;) {
            const RequestReader::Step step = reader.advance();
            if (step == RequestReader::Step::Refused) {
                steps.append("refused " + QByteArray::number(reader.refusal().status));
                return steps;
            }
            if (step == RequestReader::Step::Head) {
                steps.append("head " + reader.head().method + ' ' + reader.head().target);
                continue;
            }
            if (step == RequestReader::Step::Request) {
                const QByteArray body = reader.takeBody();
                const qint64 limit = reader.head().target.startsWith("/upload") ? limits.maxUploadBodyBytes
                                                                                : limits.maxBodyBytes;
                if (body.size() > limit)
                    std::abort();
                steps.append("request " + body);
                continue;
            }
            const qint64 room = reader.room();
            if (room < 0
                || reader.unreadBytes()
                    > limits.maxUploadBodyBytes + limits.maxHeadBytes + 1 + RequestReader::kChunkedReadAhead)
                std::abort();
            if (room == 0 || arrived.isEmpty())
                break;
            reader.append(arrived.left(room));
            arrived.remove(0, qMin<qint64>(room, arrived.size()));
        }
    }
    return steps;
}

} // namespace

// The first byte sets where the stream is cut into pieces; the rest is the
// stream. However it is cut, the reader must take the same steps as when
// it arrives whole.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const HttpLimits limits = smallLimits();
    const QByteArray stream(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const int stride = 1 + data[0];
    QList<qsizetype> pieces;
    for (qsizetype at = stride; at < stream.size(); at += stride + (at % 7))
        pieces.append(at);
    pieces.append(stream.size());
    if (readAsAConnection(limits, stream, pieces) != readAsAConnection(limits, stream, { stream.size() }))
        std::abort();
    return 0;
}
