#pragma once

#include "formatting/AnswerBlock.h"
#include "formatting/InlineFormatter.h"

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
};

// None for a blank line.
std::optional<LineHead> lineHead(QStringView line);

// The block of a line with this head; `progress` as for formatInline().
Block lineBlock(LineHead head, InlineProgress *progress = nullptr);

} // namespace lumivale::formatting
