#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QString>

namespace lumivale::server {

// Grounding text sent as text (the API's JSON, a .txt or .md file): valid
// UTF-8 without NUL bytes; anything else is refused rather than stored as
// unreadable bytes.
class UploadedText {
public:
    static constexpr qsizetype MaxBytes = 1024 * 1024;

    static Result<QString> extract(const QByteArray &content, qsizetype maxBytes = MaxBytes);
};

// The text of an uploaded file, read by its kind: PDF, Word (.docx), or
// plain text (.txt, .md). Files of up to 10 MiB.
class UploadedFile {
public:
    static constexpr qsizetype MaxBytes = 10 * 1024 * 1024;

    static Result<QString> text(const QString &fileName, const QByteArray &content);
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
    // The same from a file of any kind UploadedFile reads.
    static Result<LibraryUpload> readFile(
        const QString &title, const QString &fileName, const QByteArray &content, const QString &category);

private:
    static LibraryUpload withDefaults(
        const QString &title, const QString &fileName, const QString &text, const QString &category);
};

} // namespace lumivale::server
