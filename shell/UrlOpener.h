#pragma once

#include "core/Result.h"

#include <QString>

namespace lumivale {

// Opens an address with the desktop's default handler. Only addresses that
// isOpenableAddress() accepts are opened.
class UrlOpener {
public:
    // Refuses an address that isOpenableAddress() rejects, with an error naming
    // the reason; otherwise hands it to the desktop and reports whether that worked.
    Status open(const QString &address) const;
};

} // namespace lumivale
