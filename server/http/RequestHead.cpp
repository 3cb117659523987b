/*
 * Finds where a request head ends and turns it into a RequestHead, or into nothing at the first
 * rule it breaks. requestHeadEnd() comes first, since parseRequestHead() takes only bytes that end
 * in the blank line. The token, target and value checks run before a part is stored. header() and
 * keepAlive() then read the stored fields.
 */
#include "server/http/RequestHead.h"

namespace lumivale::server {

namespace {

bool isTokenChar(char c)
{
    static const QByteArray extra = "!#$%&'*+-.^_`|~";
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || extra.contains(c);
}

bool isToken(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (!isTokenChar(c))
            return false;
    }
    return true;
}

// Field values: visible characters, spaces and tabs, and obs-text.
bool isFieldValue(const QByteArray &text)
{
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7f)
            return false;
    }
    return true;
}

bool isTarget(const QByteArray &target)
{
    if (!target.startsWith('/'))
        return false;
    for (char c : target) {
        // Plain char may be signed; the cast puts bytes from 0x80 up above 0x7f, so they are
        // refused and must come percent-encoded.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7f)
            return false;
    }
    return true;
}

} // namespace

// A missing field and an empty one both give an empty result.
QByteArray RequestHead::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool RequestHead::keepAlive() const
{
    const QList<QByteArray> options = header("Connection").toLower().split(',');
    bool close = false;
    bool keep = false;
    for (const QByteArray &option : options) {
        close = close || option.trimmed() == "close";
        keep = keep || option.trimmed() == "keep-alive";
    }
    // HTTP/1.1 stays open unless told "close"; HTTP/1.0 closes unless told "keep-alive". With both
    // options, "close" wins.
    return minorVersion >= 1 ? !close : keep && !close;
}

qsizetype requestHeadEnd(const QByteArray &data)
{
    const qsizetype end = data.indexOf("\r\n\r\n");
    return end < 0 ? -1 : end + 4;
}

std::optional<RequestHead> parseRequestHead(const QByteArray &head)
{
    if (!head.endsWith("\r\n\r\n"))
        return std::nullopt;
    // The last line loses its CRLF here along with the blank line, so only the lines before it
    // must still end in CR.
    const QList<QByteArray> lines = head.left(head.size() - 4).split('\n');
    RequestHead parsed;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (i + 1 < lines.size()) {
            if (!line.endsWith('\r'))
                return std::nullopt;
            line.chop(1);
        }
        if (line.contains('\r'))
            return std::nullopt;
        if (i == 0) {
            const QList<QByteArray> parts = line.split(' ');
            // Two spaces in a row make an empty fourth part, so they are refused too.
            if (parts.size() != 3 || !isToken(parts[0]) || !isTarget(parts[1]))
                return std::nullopt;
            if (parts[2] == "HTTP/1.1")
                parsed.minorVersion = 1;
            else if (parts[2] == "HTTP/1.0")
                parsed.minorVersion = 0;
            else
                return std::nullopt;
            parsed.method = parts[0];
            parsed.target = parts[1];
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        // Catches a line with no colon (-1) and one with an empty name (0).
        if (colon <= 0)
            return std::nullopt;
        const QByteArray name = line.left(colon);
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (!isToken(name) || !isFieldValue(value))
            return std::nullopt;
        parsed.headers.append({ name, value });
    }
    return parsed;
}

} // namespace lumivale::server
