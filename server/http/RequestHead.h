#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>

namespace lumivale::server {

// The request line and header fields of one HTTP/1.x request, as sent.
struct RequestHead {
    QByteArray method;
    QByteArray target; // origin form: "/path?query"
    int minorVersion = 1; // HTTP/1.<minorVersion>
    QList<QPair<QByteArray, QByteArray>> headers;

    // Header lookup ignores the name's case; the first field of that name.
    QByteArray header(const QByteArray &name) const;
    // Whether the connection stays open after this request's answer.
    bool keepAlive() const;
};

// Where the head in `data` ends (just past its blank line), or -1 when the
// blank line has not arrived yet.
qsizetype requestHeadEnd(const QByteArray &data);

// Parses a complete head (as delimited by requestHeadEnd). Refuses what a
// lenient parser would guess at: bare LF line ends, obsolete line folding,
// space before a colon, control characters, a target that is not a path.
std::optional<RequestHead> parseRequestHead(const QByteArray &head);

} // namespace lumivale::server
