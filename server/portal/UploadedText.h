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

// A resume or document as it arrives through either door (the dashboard's
// form or the portal API's JSON), with the defaults both apply: the file name
// stands in for a missing title, "general" for a missing category.
struct LibraryUpload {
    QString title;
    QString fileName;
    QString text;
    QString category;

    // Fails with a message fit for the uploader when the content is not plain text.
    static Result<LibraryUpload> read(
        const QString &title, const QString &fileName, const QByteArray &content, const QString &category);
};

} // namespace lumivale::server
