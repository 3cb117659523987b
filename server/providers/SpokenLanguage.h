#pragma once

#include <QString>

namespace lumivale::server {

// The ISO 639-1 code ("es") of a client's language label ("Spanish",
// "Spanish (Español)"); empty when the label names no known language, in
// which case the recogniser detects the language itself.
QString isoLanguageCode(const QString &label);

} // namespace lumivale::server
