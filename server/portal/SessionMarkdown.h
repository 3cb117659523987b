#pragma once

#include <QString>

namespace lumivale::server {

struct SessionRecordRow;

// The whole session as one Markdown file to keep: details, job description,
// transcript, suggestions and notes. Answers and notes are Markdown already
// and go in as written; the plain texts sit in fenced blocks they cannot close.
QString sessionMarkdown(const SessionRecordRow &session);

// "1 h 02 min", "12 min 05 s", "40 s".
QString durationText(qint64 seconds);

} // namespace lumivale::server
