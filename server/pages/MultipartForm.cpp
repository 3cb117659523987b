/*
 * Splits a multipart/form-data body into parts kept by field name. parse takes the boundary from
 * the Content-Type header, walks from delimiter to delimiter and gives up on the whole body at a
 * framing error. field and file then read the parts kept.
 */
#include "server/pages/MultipartForm.h"

#include <QList>

namespace lumivale::server {

namespace {

// Only the comparisons are lowercased. The boundary keeps its case because parse searches the body
// for exactly these bytes; an empty result makes parse return nullopt.
QByteArray boundaryOf(const QByteArray &contentType)
{
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data"))
        return {};
    for (QByteArray param : contentType.split(';')) {
        param = param.trimmed();
        if (param.toLower().startsWith("boundary=")) {
            QByteArray value = param.mid(9).trimmed();
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            return value;
        }
    }
    return {};
}

// The value of key="..." in a Content-Disposition header.
QString dispositionValue(const QByteArray &header, const QByteArray &key)
{
    const QByteArray marker = key + "=\"";
    qsizetype at = 0;
    while ((at = header.indexOf(marker, at)) >= 0) {
        // "name" must not match inside "filename".
        if (at == 0 || header.at(at - 1) == ' ' || header.at(at - 1) == ';') {
            const qsizetype start = at + marker.size();
            const qsizetype end = header.indexOf('"', start);
            if (end < 0)
                return {};
            return QString::fromUtf8(header.mid(start, end - start));
        }
        at += marker.size();
    }
    return {};
}

} // namespace

std::optional<MultipartForm> MultipartForm::parse(const QByteArray &contentType, const QByteArray &body)
{
    const QByteArray boundary = boundaryOf(contentType);
    if (boundary.isEmpty())
        return std::nullopt;
    const QByteArray delimiter = "--" + boundary;

    MultipartForm form;
    qsizetype pos = body.indexOf(delimiter);
    if (pos < 0)
        return std::nullopt;
    while (true) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            return form; // closing delimiter
        if (body.mid(pos, 2) != "\r\n")
            return std::nullopt;
        pos += 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", pos);
        // The line break before a delimiter belongs to the delimiter, not to the data. With
        // headersEnd at 60 and next at 90, the data is the 26 bytes from 64.
        const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
        if (headersEnd < 0 || next < 0 || headersEnd > next)
            return std::nullopt;

        QByteArray disposition;
        for (const QByteArray &line : body.mid(pos, headersEnd - pos).split('\n')) {
            if (line.trimmed().toLower().startsWith("content-disposition:"))
                disposition = line.trimmed();
        }
        const QString name = dispositionValue(disposition, "name");
        // insert replaces, so of two parts with one name the later is kept. A part without a name
        // is dropped.
        if (!name.isEmpty())
            form.m_parts.insert(name,
                { dispositionValue(disposition, "filename"),
                    body.mid(headersEnd + 4, next - headersEnd - 4) });
        // Skips the line break so that pos is on the delimiter, as the top of the loop expects.
        pos = next + 2;
    }
}

QString MultipartForm::field(const QString &name) const
{
    return QString::fromUtf8(m_parts.value(name).data);
}

std::optional<MultipartForm::Part> MultipartForm::file(const QString &name) const
{
    const auto it = m_parts.find(name);
    // A browser sends an empty filename when no file was chosen, so that counts as no file.
    if (it == m_parts.end() || it->fileName.isEmpty())
        return std::nullopt;
    return *it;
}

} // namespace lumivale::server
