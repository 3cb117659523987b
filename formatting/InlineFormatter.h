#pragma once

#include "formatting/AnswerBlock.h"

#include <QStringView>

namespace lumivale::formatting {

// How far the inline formatting of a growing text has settled: the spans before `at` stay
// as they are whatever is appended to the text, so the next pass resumes there.
struct InlineProgress {
    QList<Span> spans; // the settled spans
    qsizetype plainStart = 0; // where the plain text running up to `at` began
    qsizetype at = 0;
    qsizetype seen = 0; // the length of the text this was found on
};

// Bold ("**x**"), inline code ("`x`") and emphasis ("*x*") spans of one line's text.
// A line ending in "**" loses those two characters first, because a model that streams a
// bold span would otherwise flash its opening asterisks; stray "*" never reach the screen.
// With `progress`, `text` must begin where the text of the previous call began; a pass
// over a longer text then only scans what follows the settled part.
QList<Span> formatInline(QStringView text, InlineProgress *progress = nullptr);

} // namespace lumivale::formatting
