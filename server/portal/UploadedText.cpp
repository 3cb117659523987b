/*
 * Turns uploaded bytes into text and wraps it with a title and category. The file path picks a
 * reader by the name's suffix, while the plain path goes straight to the UTF-8 check; both end in
 * withDefaults. Size is checked before any decoding or parsing, and a failure's message is passed
 * up unchanged.
 */
#include "server/portal/UploadedText.h"

#include "server/portal/DocxText.h"
#include "server/portal/PdfText.h"

#include <QStringDecoder>

namespace lumivale::server {

Result<QString> UploadedText::extract(const QByteArray &content, qsizetype maxBytes)
{
    if (content.size() > maxBytes)
        return Result<QString>::failure(
            QStringLiteral("The file is larger than %1 MiB.").arg(maxBytes / (1024 * 1024)));
    // NUL is valid UTF-8, so the decoder below would let it through; it has to be looked for
    // separately.
    if (content.contains('\0'))
        return Result<QString>::failure(QStringLiteral("Only text files can be uploaded."));
    // Stateless makes a character cut off at the end of the data count as an error instead of
    // being held back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(content);
    if (decoder.hasError())
        return Result<QString>::failure(QStringLiteral("The file is not UTF-8 text."));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

Result<QString> UploadedFile::text(const QString &fileName, const QByteArray &content)
{
    if (content.size() > MaxBytes)
        return Result<QString>::failure(QStringLiteral("The file is larger than 10 MiB."));
    // Takes what follows the last dot, in lower case: "cv.final.PDF" gives "pdf". The type is
    // judged by name alone, not by content.
    const QString suffix = fileName.section(QLatin1Char('.'), -1).toLower();
    if (suffix == u"pdf")
        return pdfText(content);
    if (suffix == u"docx")
        return docxText(content);
    if (suffix == u"txt" || suffix == u"md") {
        // Passes the 10 MiB limit explicitly, because extract would otherwise apply its own
        // default of 1 MiB.
        Result<QString> text = UploadedText::extract(content, MaxBytes);
        if (text && text->trimmed().isEmpty())
            return Result<QString>::failure(QStringLiteral("The file is empty."));
        return text;
    }
    return Result<QString>::failure(
        QStringLiteral("Upload a PDF, a Word document (.docx) or a text file (.txt, .md)."));
}

Result<LibraryUpload> LibraryUpload::read(
    const QString &title, const QString &fileName, const QByteArray &content, const QString &category)
{
    // Uses the default limit of 1 MiB and ignores the file name's suffix; blank content is
    // accepted here, unlike in a .txt or .md read through readFile.
    const Result<QString> text = UploadedText::extract(content);
    if (!text)
        return Result<LibraryUpload>::failure(text.error());
    return withDefaults(title, fileName, *text, category);
}

Result<LibraryUpload> LibraryUpload::readFile(
    const QString &title, const QString &fileName, const QByteArray &content, const QString &category)
{
    const Result<QString> text = UploadedFile::text(fileName, content);
    if (!text)
        return Result<LibraryUpload>::failure(text.error());
    return withDefaults(title, fileName, *text, category);
}

// Trims before testing, so a title of spaces also falls back to the file name. The text itself is
// left untouched.
LibraryUpload LibraryUpload::withDefaults(
    const QString &title, const QString &fileName, const QString &text, const QString &category)
{
    LibraryUpload upload { title.trimmed(), fileName, text, category.trimmed() };
    if (upload.title.isEmpty())
        upload.title = upload.fileName;
    if (upload.category.isEmpty())
        upload.category = QStringLiteral("general");
    return upload;
}

} // namespace lumivale::server
