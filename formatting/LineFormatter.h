#pragma once

#include "formatting/AnswerBlock.h"

#include <QStringView>
#include <optional>

namespace lumivale::formatting {

// The block one line of an answer's text becomes; none for a blank line.
std::optional<Block> formatLine(QStringView line);

} // namespace lumivale::formatting
