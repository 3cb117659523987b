#pragma once

#include "formatting/AnswerBlock.h"

#include <QStringView>

namespace lumivale::formatting {

// Bold ("**x**"), inline code ("`x`") and emphasis ("*x*") spans of one line's text.
// A line ending in "**" loses those two characters first, because a model that streams a
// bold span would otherwise flash its opening asterisks; stray "*" never reach the screen.
QList<Span> formatInline(QStringView text);

} // namespace lumivale::formatting
