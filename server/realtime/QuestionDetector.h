#pragma once

#include <QString>

namespace lumivale::server {

// Whether a finished interviewer turn asks something: it ends with "?" or its
// first word is a question word ("how", "what", "tell", "could", ...). The
// first word is compared whole, so "Canada" or "Whatever" do not count.
bool looksLikeQuestion(const QString &text);

} // namespace lumivale::server
