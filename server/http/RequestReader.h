#pragma once

#include "server/http/HttpLimits.h"
#include "server/http/RequestHead.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace lumivale::server {

// Cuts the bytes of one connection into requests: a head, then a body
// framed by Content-Length or sent in chunks, each within the limits. It
// holds no socket: bytes may arrive split anywhere, and the connection says
// how far ahead it reads (room()) and when it wants the next request.
class RequestReader {
public:
    // The largest body the request's route takes.
    using BodyLimit = std::function<qint64(const RequestHead &)>;

    enum class Step {
        NeedMore, // nothing more can be taken from what has arrived
        Head, // a head is in and its framing is sound; its body follows
        Request, // a whole request is in: head() and takeBody()
        Refused, // the stream broke a rule: refusal(); nothing more is read
    };
    struct Refusal {
        int status = 0;
        QString message;
    };

    RequestReader(const HttpLimits &limits, BodyLimit bodyLimit);

    void append(const QByteArray &bytes);
    // Takes the next step from what has arrived.
    Step advance();

    // How many more bytes may be read ahead now: one head's worth beyond
    // the body being read.
    qint64 room() const;
    // Between requests: the next advance() would start on a head.
    bool isBetweenRequests() const { return m_state == State::Head; }
    // Bytes that arrived and are not yet part of a request.
    qsizetype unreadBytes() const { return m_pending.size(); }
    // The body is still to arrive, in part or whole (for "100 Continue").
    bool awaitsBody() const;

    const RequestHead &head() const { return m_head; }
    // Hands over the finished request's body.
    QByteArray takeBody();
    const Refusal &refusal() const { return m_refusal; }

    // Limits of the chunk framing, which no route makes larger.
    static constexpr qsizetype kMaxChunkLineBytes = 1024;
    static constexpr qsizetype kChunkedReadAhead = 64 * 1024;

private:
    enum class State { Head, FixedBody, ChunkSize, ChunkData, ChunkEnd, Trailers, Complete, Refused };

    Step takeHead();
    Step takeFixedBody();
    Step takeChunked();
    bool takeChunkSize();
    bool takeChunkData();
    bool takeChunkEnd();
    bool takeTrailers();
    // One CRLF-ended line from the front of what is pending (without its
    // CRLF); nothing when it has not all arrived, or on a fault (refused).
    std::optional<QByteArray> takeLine(qsizetype longest, int statusWhenLonger, const QString &whenLonger);
    Step refuse(int status, const QString &message);

    const HttpLimits &m_limits;
    BodyLimit m_bodyLimit;
    State m_state = State::Head;
    QByteArray m_pending;
    RequestHead m_head;
    QByteArray m_body;
    qint64 m_limit = 0; // of the body being read
    qint64 m_remaining = 0; // of the fixed body, or of the chunk being read
    qsizetype m_trailerBytes = 0;
    Refusal m_refusal;
};

} // namespace lumivale::server
