#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>

// A streamed refresh handles the few characters of one token. At that size the library's
// general string calls cost more than the work itself, so the formatter's per-refresh
// steps take these instead; long texts still take the library's vectorised search.
namespace lumivale::formatting {

// Where `c` first occurs in `text` at or after `from`, or -1.
inline qsizetype indexOfChar(QStringView text, QChar c, qsizetype from = 0)
{
    constexpr qsizetype shortRange = 32;
    if (text.size() - from > shortRange)
        return text.indexOf(c, from);
    for (qsizetype at = from; at < text.size(); ++at) {
        if (text[at] == c)
            return at;
    }
    return -1;
}

// `to` += `more`, growing the storage geometrically like QString::append, without the checks
// that make QString::append several times dearer than copying a token. `more` must not
// point into `to`.
inline void appendText(QString &to, QStringView more)
{
    const qsizetype size = to.size();
    to.resize(size + more.size());
    std::copy(more.begin(), more.end(), to.data() + size);
}

} // namespace lumivale::formatting
