#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QString>

namespace lumivale::server {

// The text of a PDF, page by page (poppler). Fails on a file poppler cannot
// open, a locked one, or one whose pages hold no text (a scan).
Result<QString> pdfText(const QByteArray &content);

} // namespace lumivale::server
