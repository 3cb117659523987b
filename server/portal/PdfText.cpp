/*
 * Loads the PDF from memory, takes each page's text as UTF-8 and joins the pages with a blank line
 * between them. A file that gives no text ends in a message for the uploader, and a locked one is
 * turned away before its pages are touched.
 */
#include "server/portal/PdfText.h"

#include <QStringList>

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <memory>
#include <mutex>

namespace lumivale::server {

namespace {

// Poppler reports every oddity of a damaged file on stderr; the uploader
// gets one clear message instead.
void quietPoppler()
{
    static std::once_flag once;
    std::call_once(
        once, [] { poppler::set_debug_error_function([](const std::string &, void *) {}, nullptr); });
}

} // namespace

Result<QString> pdfText(const QByteArray &content)
{
    quietPoppler();
    // Poppler doesn't copy the raw data, so content must stay alive as long as the document.
    const std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(content.constData(), int(content.size())));
    if (!document)
        return Result<QString>::failure(QStringLiteral("This PDF could not be read. Is the file damaged?"));
    if (document->is_locked())
        return Result<QString>::failure(
            QStringLiteral("This PDF is protected by a password. Upload an unprotected copy."));
    QStringList pages;
    for (int i = 0; i < document->pages(); ++i) {
        const std::unique_ptr<poppler::page> page(document->create_page(i));
        if (!page)
            continue;
        // The byte array has no closing zero, so its size is passed along.
        const poppler::byte_array utf8 = page->text().to_utf8();
        pages.append(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).trimmed());
    }
    // A page without text adds an empty entry, so three scanned pages join to four newlines, which
    // trimmed() reduces to nothing.
    QString text = pages.join(QStringLiteral("\n\n")).trimmed();
    if (text.isEmpty())
        return Result<QString>::failure(QStringLiteral(
            "This PDF holds no text that can be read (a scanned page, perhaps). Upload a PDF with text, "
            "a Word document or a text file."));
    return text;
}

} // namespace lumivale::server
