#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QString>

namespace lumivale::server {

// Grounding text is taken from plain-text uploads only (.txt, .md, or any
// file that is valid UTF-8 without NUL bytes); anything else is refused
// rather than stored as unreadable bytes.
class UploadedText {
public:
    static constexpr qsizetype MaxBytes = 1024 * 1024;

    static Result<QString> extract(const QByteArray &content);
};

} // namespace lumivale::server
