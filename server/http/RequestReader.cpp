/*
 * Turns a byte stream into requests with a state machine that the caller drives: append() bytes,
 * then call advance() until it answers NeedMore or Refused. A good head gives Step::Head, and its
 * body, even an empty one, ends in Step::Request on a later call. Bytes past the current request
 * stay in m_pending and start the next head. The body must be taken before advance() goes on,
 * because the next head clears it. A refusal is final.
 */
#include "server/http/RequestReader.h"

namespace lumivale::server {

namespace {

// Content-Length as digits only: signs, spaces and lists are refused.
std::optional<qint64> contentLength(const QByteArray &text)
{
    // Eighteen digits at most stay below the qint64 maximum of about 9.2e18, so the conversion
    // cannot overflow.
    if (text.size() > 18)
        return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    return text.toLongLong();
}

// Returns every field of that name, where RequestHead::header() stops at the first, so that
// repeated framing fields are noticed.
QList<QByteArray> fieldsNamed(const RequestHead &head, const QByteArray &name)
{
    QList<QByteArray> values;
    for (const auto &[key, value] : head.headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            values.append(value);
    }
    return values;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// The limits are kept by reference and must outlive the reader.
RequestReader::RequestReader(const HttpLimits &limits, BodyLimit bodyLimit)
    : m_limits(limits)
    , m_bodyLimit(std::move(bodyLimit))
{
}

void RequestReader::append(const QByteArray &bytes)
{
    if (m_state != State::Refused)
        m_pending += bytes;
}

RequestReader::Step RequestReader::advance()
{
    switch (m_state) {
    case State::Head:
        return takeHead();
    case State::FixedBody:
        return takeFixedBody();
    case State::Refused:
        return Step::Refused;
    default:
        return takeChunked();
    }
}

qint64 RequestReader::room() const
{
    qint64 window = 0;
    switch (m_state) {
    case State::Head:
        // The extra byte lets takeHead() see that a head is too large. With a limit of 8192, a
        // buffer that stopped at 8192 would neither hold a whole head nor be refused.
        window = m_limits.maxHeadBytes + 1;
        break;
    case State::FixedBody:
        window = m_remaining + m_limits.maxHeadBytes + 1;
        break;
    case State::Refused:
    case State::Complete:
        return 0;
    default:
        // Chunks are decoded as they come: a fixed window serves any size.
        window = kChunkedReadAhead;
        break;
    }
    return qMax<qint64>(0, window - m_pending.size());
}

// ChunkSize comes back after each chunk, so for a chunked request this means "the body has not
// begun" only right after Step::Head.
bool RequestReader::awaitsBody() const
{
    if (m_state == State::FixedBody)
        return m_pending.size() < m_remaining;
    return m_state == State::ChunkSize && m_pending.isEmpty();
}

QByteArray RequestReader::takeBody()
{
    return std::exchange(m_body, {});
}

RequestReader::Step RequestReader::takeHead()
{
    // A head that ends beyond this window counts as not found, and the size check below then
    // refuses it.
    const qsizetype end = requestHeadEnd(m_pending.left(m_limits.maxHeadBytes + 4));
    if (end < 0) {
        if (m_pending.size() > m_limits.maxHeadBytes)
            return refuse(431, QStringLiteral("The request head is too large."));
        return Step::NeedMore;
    }
    const std::optional<RequestHead> head = parseRequestHead(m_pending.left(end));
    if (!head)
        return refuse(400, QStringLiteral("Malformed request."));
    m_pending.remove(0, end);
    m_head = *head;
    m_body.clear();

    // A body whose length two fields could disagree on is how requests get
    // smuggled past a proxy: such a request is refused, never guessed at.
    const QList<QByteArray> codings = fieldsNamed(m_head, "Transfer-Encoding");
    const QList<QByteArray> lengths = fieldsNamed(m_head, "Content-Length");
    if (!codings.isEmpty() && !lengths.isEmpty())
        return refuse(
            400, QStringLiteral("A request may not carry both Content-Length and Transfer-Encoding."));
    // Asked once the head is known and before its body is read. A declared length is checked
    // against it at once, chunks as their sizes come in.
    m_limit = m_bodyLimit(m_head);
    if (!codings.isEmpty()) {
        if (m_head.minorVersion == 0)
            return refuse(400, QStringLiteral("An HTTP/1.0 request may not carry Transfer-Encoding."));
        // "gzip, chunked" in one field, or two fields of this name, is refused as well.
        if (codings.size() != 1 || codings.first().compare("chunked", Qt::CaseInsensitive) != 0)
            return refuse(501, QStringLiteral("Only the chunked transfer coding is supported."));
        m_state = State::ChunkSize;
        return Step::Head;
    }
    // No field means an empty body. Two or more are refused, even when they agree.
    const std::optional<qint64> length = lengths.isEmpty() ? 0
        : lengths.size() == 1                              ? contentLength(lengths.first())
                                                           : std::nullopt;
    if (!length)
        return refuse(400, QStringLiteral("Malformed Content-Length."));
    if (*length > m_limit)
        return refuse(413, QStringLiteral("The request body is too large."));
    m_remaining = *length;
    m_state = State::FixedBody;
    return Step::Head;
}

RequestReader::Step RequestReader::takeFixedBody()
{
    if (m_body.isEmpty() && m_pending.size() == m_remaining) {
        // The usual case, a body that came whole: no copy.
        m_body = std::exchange(m_pending, {});
        m_remaining = 0;
    } else {
        // Takes no more than the body still lacks. With 10 bytes missing and 25 pending, 15 stay
        // for the next request; with 4 pending, 6 are still missing and the answer is NeedMore.
        const qsizetype taken = qsizetype(qMin<qint64>(m_remaining, m_pending.size()));
        m_body.append(m_pending.constData(), taken);
        m_pending.remove(0, taken);
        m_remaining -= taken;
    }
    if (m_remaining > 0)
        return Step::NeedMore;
    m_state = State::Head;
    return Step::Request;
}

RequestReader::Step RequestReader::takeChunked()
{
    // Runs through as many framing steps as the pending bytes allow. A step returns false both
    // when it lacks bytes and when it refused, and m_state tells the two apart. Complete is passed
    // within the same call, so callers do not meet it.
    for (;;) {
        bool progressed = false;
        switch (m_state) {
        case State::ChunkSize:
            progressed = takeChunkSize();
            break;
        case State::ChunkData:
            progressed = takeChunkData();
            break;
        case State::ChunkEnd:
            progressed = takeChunkEnd();
            break;
        case State::Trailers:
            progressed = takeTrailers();
            break;
        case State::Complete:
            m_state = State::Head;
            return Step::Request;
        case State::Refused:
            return Step::Refused;
        default:
            return Step::NeedMore;
        }
        if (!progressed)
            return m_state == State::Refused ? Step::Refused : Step::NeedMore;
    }
}

bool RequestReader::takeChunkSize()
{
    const std::optional<QByteArray> line
        = takeLine(kMaxChunkLineBytes, 400, QStringLiteral("A chunk size line is too long."));
    if (!line)
        return false;
    // 1*HEXDIG, then optional white space and extensions, which mean nothing to us.
    qint64 size = 0;
    qsizetype digits = 0;
    for (; digits < line->size() && hexValue(line->at(digits)) >= 0; ++digits) {
        size = size * 16 + hexValue(line->at(digits));
        // Checked at each digit, against what the chunks already in m_body leave of the limit.
        // With a limit of 100 and 90 bytes held, "a" (10) passes, while "10" reaches 16 at its
        // second digit and is refused.
        if (size > m_limit - m_body.size()) {
            refuse(413, QStringLiteral("The request body is too large."));
            return false;
        }
    }
    const QByteArray rest = line->mid(digits).trimmed();
    // "1A;name=x" is a chunk of 26 bytes; "1A x" and a line without a leading hex digit are
    // malformed.
    if (digits == 0 || (!rest.isEmpty() && !rest.startsWith(';'))) {
        refuse(400, QStringLiteral("Malformed chunk size."));
        return false;
    }
    m_remaining = size;
    m_trailerBytes = 0;
    // A chunk of size zero is the last one and carries no data, so it goes straight to the
    // trailers.
    m_state = size == 0 ? State::Trailers : State::ChunkData;
    return true;
}

bool RequestReader::takeChunkData()
{
    // Takes part of a chunk as it comes, which frees room() for more; a chunk may be larger than
    // the read-ahead window.
    const qsizetype taken = qsizetype(qMin<qint64>(m_remaining, m_pending.size()));
    if (taken == 0)
        return false;
    m_body.append(m_pending.constData(), taken);
    m_pending.remove(0, taken);
    m_remaining -= taken;
    if (m_remaining == 0)
        m_state = State::ChunkEnd;
    return true;
}

bool RequestReader::takeChunkEnd()
{
    // Waits for both bytes, as a lone CR does not settle it yet.
    if (m_pending.size() < 2)
        return false;
    if (!m_pending.startsWith("\r\n")) {
        refuse(400, QStringLiteral("A chunk must end in CRLF."));
        return false;
    }
    m_pending.remove(0, 2);
    m_state = State::ChunkSize;
    return true;
}

bool RequestReader::takeTrailers()
{
    // Trailer fields are read and ignored; together they weigh like a head.
    const std::optional<QByteArray> line = takeLine(m_limits.maxHeadBytes - m_trailerBytes, 431,
        QStringLiteral("The request's trailer fields are too large."));
    if (!line)
        return false;
    // The CRLF counts too, so many short lines use up the budget as well. A blank line ends the
    // request, and "0\r\n\r\n" is a body's end without trailers.
    m_trailerBytes += line->size() + 2;
    if (line->isEmpty())
        m_state = State::Complete;
    return true;
}

std::optional<QByteArray> RequestReader::takeLine(
    qsizetype longest, int statusWhenLonger, const QString &whenLonger)
{
    // Two more bytes than the line may hold, for its CRLF. With longest at 1024, an LF at index
    // 1025 still ends a valid line, and 1026 pending bytes without one are refused. The trailer
    // budget can drop to -2, hence the floor at zero.
    const qsizetype end = m_pending.left(qMax<qsizetype>(0, longest + 2)).indexOf('\n');
    if (end < 0) {
        if (m_pending.size() > longest + 1)
            refuse(statusWhenLonger, whenLonger);
        return std::nullopt;
    }
    // The test for zero comes first: an LF at the very front has no byte before it to look at.
    if (end == 0 || m_pending.at(end - 1) != '\r') {
        refuse(400, QStringLiteral("Lines of a chunked body must end in CRLF."));
        return std::nullopt;
    }
    QByteArray line = m_pending.left(end - 1);
    m_pending.remove(0, end + 1);
    return line;
}

// Drops what is buffered, and append() ignores whatever follows. Callers set nothing else: they
// return this Step, or false from a chunk step.
RequestReader::Step RequestReader::refuse(int status, const QString &message)
{
    m_state = State::Refused;
    m_refusal = { status, message };
    m_pending.clear();
    m_body.clear();
    return Step::Refused;
}

} // namespace lumivale::server
