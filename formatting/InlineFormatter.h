#pragma once

#include "formatting/AnswerBlock.h"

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

    qsizetype m_settledSpans = 0;
    qsizetype m_plainStart = 0; // where the plain text running up to m_at began
    qsizetype m_at = 0;
    qsizetype m_seen = 0; // the length of the text the settled part was found on
    // Set when the spans end in a plain span that began here, built from the text up to
    // m_trailingEnd; -1 otherwise.
    qsizetype m_trailingPlainStart = -1;
    qsizetype m_trailingEnd = 0;
};

} // namespace lumivale::formatting
