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
    // No text appended to the line can change the kind, tone, label or where the text
    // starts: a streamed line needs its head found only until then.
    bool final = false;
};

// None for a blank line.
std::optional<LineHead> lineHead(QStringView line);

} // namespace lumivale::formatting
