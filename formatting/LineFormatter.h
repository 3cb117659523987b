#pragma once

#include "formatting/AnswerBlock.h"

#include <QStringView>
#include <optional>

namespace lumivale::formatting {

// What a line's start makes of it: its kind, accent and label, and the part of the line
// that is formatted inline.
struct LineHead {
    BlockKind kind = BlockKind::Paragraph;
    Tone tone = Tone::Plain;
    QString label;
    QStringView text;
    // No text appended to the line can change the kind, label or where the text starts,
    // nor the tone but a plain heading's (asksToBeSpoken): a streamed line needs its head
    // found only until then.
    bool final = false;
};

// Whether a heading's text asks to be said aloud ("spoken" or "say this", in any case),
// which makes it amber. A match is never longer than spokenWordsLength characters.
bool asksToBeSpoken(QStringView text);
inline constexpr qsizetype spokenWordsLength = 8;

// None for a blank line.
std::optional<LineHead> lineHead(QStringView line);

} // namespace lumivale::formatting
