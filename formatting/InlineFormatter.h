#pragma once

#include "formatting/AnswerBlock.h"
#include "formatting/StreamText.h"

#include <QStringView>

namespace lumivale::formatting {

// Bold ("**x**"), inline code ("`x`") and emphasis ("*x*") spans of one line's text, as the
// line grows at its end. A line ending in "**" loses those two characters first, because a
// model that streams a bold span would otherwise flash its opening asterisks; stray "*" never
// reach the screen. The spans that nothing appended can change any more are kept; each pass
// scans only what follows them and edits the rest of the list in place, so a refresh costs
// what it adds, not the length of the line.
class InlineStream {
public:
    // `spans` must hold what the previous call left in it (or nothing, on the first call),
    // and `text` must begin where the previous call's text began; a shorter text starts
    // afresh. `open`: the line may grow yet, so its last span is given room to. Returns
    // whether `spans` changed.
    bool update(QStringView text, QList<Span> &spans, bool open);

private:
    bool extendsPlainOnly(QStringView text, const QList<Span> &spans) const;
    bool rescan(QStringView text, QList<Span> &spans, bool open);

    qsizetype m_settledSpans = 0;
    qsizetype m_plainStart = 0; // where the plain text running up to m_at began
    qsizetype m_at = 0;
    qsizetype m_seen = 0; // the length of the text the settled part was found on
    // Set when the spans end in a plain span that began here, built from the text up to
    // m_trailingEnd; -1 otherwise.
    qsizetype m_trailingPlainStart = -1;
    qsizetype m_trailingEnd = 0;
};

// Inline, with the check that takes the usual token, so that a refresh calls no further than
// here for it: each call on the way cost about as much as the token's own work.
inline bool InlineStream::update(QStringView text, QList<Span> &spans, bool open)
{
    const qsizetype seen = text.size();
    // The same length is the same text: a line break or blanks only were appended. An empty
    // text, as a card's before its label is complete, has no spans.
    if (seen == m_seen && (seen > 0 || spans.isEmpty()))
        return false;
    if (seen > m_seen && extendsPlainOnly(text, spans)) {
        m_seen = seen;
        appendText(spans.last().text, text.sliced(m_trailingEnd));
        m_trailingEnd = seen;
        return true;
    }
    return rescan(text, spans, open);
}

// Whether the text since the last pass only adds characters that can neither open nor close a
// span to a line that ends in plain text: the usual token. The settled point stays where it
// is, which is always safe; the next pass that meets "*" or "`" rescans from there.
inline bool InlineStream::extendsPlainOnly(QStringView text, const QList<Span> &spans) const
{
    if (m_trailingPlainStart != m_plainStart || spans.size() != m_settledSpans + 1
        || text.size() <= m_trailingEnd)
        return false;
    for (const QChar c : text.sliced(m_trailingEnd)) {
        if (c == u'*' || c == u'`')
            return false;
    }
    return true;
}

} // namespace lumivale::formatting
