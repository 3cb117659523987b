#pragma once

#include "formatting/AnswerBlock.h"

namespace lumivale::formatting {

// A fragment of HTML for the blocks, every piece of answer text escaped, for pages that
// show answers without script. Styling hooks are classes: answer-paragraph, -heading,
// -card, -badge, -numbered, -number, -bullet, -code; tone-amber, -sky, -green, -purple.
QString answerHtml(const QList<Block> &blocks);

} // namespace lumivale::formatting
