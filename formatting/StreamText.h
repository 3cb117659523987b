#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>

// A streamed refresh handles the few characters of one token. At that size the library's
// general string calls cost more than the work itself, so the formatter's per-refresh
// steps take these instead; long texts still take the library's vectorised search.
namespace lumivale::formatting {

// Up to this many characters, a plain loop finds a character or a mark sooner.
inline constexpr qsizetype shortRange = 32;

// Where `c` first occurs in `text` at or after `from`, or -1.
inline qsizetype indexOfChar(QStringView text, QChar c, qsizetype from = 0)
{
    if (text.size() - from > shortRange)
        return text.indexOf(c, from);
    for (qsizetype at = from; at < text.size(); ++at) {
        if (text[at] == c)
            return at;
    }
    return -1;
}

// Where `mark` first occurs in `text` at or after `from`, or -1.
inline qsizetype indexOfMark(QStringView text, QStringView mark, qsizetype from)
{
    if (text.size() - from > shortRange)
        return text.indexOf(mark, from);
    const auto found = std::search(text.begin() + from, text.end(), mark.begin(), mark.end());
    return found == text.end() ? -1 : found - text.begin();
}

// Room for a line still being written: most lines of an answer fit, so a streamed line's
// span is seldom copied to larger storage while it grows.
inline constexpr qsizetype lineCapacity = 128;

// A refresh appends a token of a few characters to the answer's text and to its line's last
// span, and QString::resize and append, out of line and checked for every case, cost several
// times that copy. So the characters go straight into the string's storage through its data
// pointer, then the size is set, keeping the terminating null that every QString allocation
// has room for. Storage that is shared or full is first replaced by one twice the size
// needed, and a line's worth at least.
inline char16_t *roomAtEnd(QString &to, qsizetype more)
{
    QString::DataPointer &data = to.data_ptr();
    if (data.needsDetach() || data.freeSpaceAtEnd() < more)
        to.reserve(qMax(2 * (to.size() + more), lineCapacity));
    return data.data() + data.size;
}

// Makes the `added` characters written at roomAtEnd() part of the string.
inline void countAppended(QString &to, qsizetype added)
{
    QString::DataPointer &data = to.data_ptr();
    data.size += added;
    data.data()[data.size] = u'\0';
}

// A token's few characters are copied sooner one by one than through a call to memmove.
inline constexpr qsizetype fewCharacters = 8;

// `to` += `more`; `more` must not point into `to`.
inline void appendText(QString &to, QStringView more)
{
    char16_t *end = roomAtEnd(to, more.size());
    const char16_t *from = more.utf16();
    if (more.size() > fewCharacters) {
        std::copy_n(from, more.size(), end);
    } else {
        for (qsizetype i = 0; i < more.size(); ++i)
            end[i] = from[i];
    }
    countAppended(to, more.size());
}

// appendText(), and whether `more` holds `c`. For a token the copy and the look-out are one
// pass: a pass of its own cost about as much again, its end being hard to foresee.
inline bool appendTextHolding(QString &to, QStringView more, QChar c)
{
    if (more.size() > fewCharacters) {
        appendText(to, more);
        return indexOfChar(more, c) >= 0;
    }
    char16_t *end = roomAtEnd(to, more.size());
    bool holds = false;
    for (qsizetype i = 0; i < more.size(); ++i) {
        const char16_t character = more.utf16()[i];
        end[i] = character;
        holds |= character == c.unicode();
    }
    countAppended(to, more.size());
    return holds;
}

} // namespace lumivale::formatting
