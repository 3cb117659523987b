#pragma once

#include "Result.h"

#include <QString>

namespace lumivale {

// Opens an address with the desktop's default handler. Only mail, telephone
// and web addresses with something after the scheme are accepted: whatever
// the page hands us must not become a way to launch local files or
// arbitrary scheme handlers.
class UrlOpener {
public:
    // True for "mailto:", "tel:", "http://" or "https://" followed by a
    // letter, digit or underscore and at least one more character.
    static bool accepts(const QString &address);

    // Refuses an address that accepts() rejects, with an error naming the
    // reason; otherwise hands it to the desktop and reports whether that worked.
    Status open(const QString &address) const;
};

} // namespace lumivale
