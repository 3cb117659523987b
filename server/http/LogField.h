#pragma once

#include <QString>

namespace lumivale::server {

// A client's words made safe for one log line: control characters (line
// breaks, terminal escapes, line and paragraph separators) written as
// escapes, so nothing a client sends can start a line or restyle a terminal.
QString logField(const QString &text, qsizetype maxChars = 512);

} // namespace lumivale::server
