#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QString>

namespace lumivale::server {

// The text of a Word document (.docx): its main part, word/document.xml,
// read from the zip archive, one line per paragraph.
Result<QString> docxText(const QByteArray &content);

} // namespace lumivale::server
