/*
 * Unpacks the main XML part of a zip archive held in memory, then walks it as a stream to collect
 * its text. The first step checks the declared size before it allocates; the second keeps only
 * elements of the WordprocessingML namespace. A failure in either step ends in a message for the
 * uploader, never in partial text.
 */
#include "server/portal/DocxText.h"

#include <QXmlStreamReader>

#include <zip.h>

#include <memory>

namespace lumivale::server {

namespace {

// The main part is small text; a larger one is a zip bomb, not a resume.
constexpr zip_uint64_t MaxDocumentXmlBytes = 64ULL << 20;

const QString NotWord = QStringLiteral("This file is not a Word document (.docx) that can be read.");

// Discards rather than closes, as the archive is only read and there is nothing to write back.
struct ArchiveCloser {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

Result<QByteArray> documentXml(const QByteArray &content)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller and nothing is copied, so content must outlive the
    // archive.
    zip_source_t *source
        = zip_source_buffer_create(content.constData(), zip_uint64_t(content.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return Result<QByteArray>::failure(NotWord);
    }
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!archive) {
        // The archive takes over the source only when opening succeeds, so after a failure it is
        // still ours to free.
        zip_source_free(source);
        return Result<QByteArray>::failure(NotWord);
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    // Without a known size the limit can't be checked, so such an entry is refused too.
    if (zip_stat(archive.get(), "word/document.xml", 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)
        || stat.size > MaxDocumentXmlBytes)
        return Result<QByteArray>::failure(NotWord);
    std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen(archive.get(), "word/document.xml", 0));
    if (!entry)
        return Result<QByteArray>::failure(NotWord);
    QByteArray xml(qsizetype(stat.size), Qt::Uninitialized);
    qsizetype filled = 0;
    // zip_fread may return fewer bytes than asked for. The buffer starts uninitialised, so an
    // early end or an error fails here instead of leaving garbage at the tail.
    while (filled < xml.size()) {
        const zip_int64_t got
            = zip_fread(entry.get(), xml.data() + filled, zip_uint64_t(xml.size() - filled));
        if (got <= 0)
            return Result<QByteArray>::failure(NotWord);
        filled += qsizetype(got);
    }
    return xml;
}

} // namespace

Result<QString> docxText(const QByteArray &content)
{
    const Result<QByteArray> xml = documentXml(content);
    if (!xml)
        return Result<QString>::failure(xml.error());

    static const QString word
        = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
    QXmlStreamReader reader(*xml);
    QString text;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.namespaceUri() != word)
            continue;
        const QStringView name = reader.name();
        if (reader.isStartElement()) {
            if (name == u"t")
                text += reader.readElementText();
            else if (name == u"tab")
                text += QLatin1Char('\t');
            else if (name == u"br" || name == u"cr")
                text += QLatin1Char('\n');
        } else if (reader.isEndElement() && name == u"p") {
            // A paragraph with the runs "Ann", a tab and "Lee" becomes "Ann\tLee\n".
            text += QLatin1Char('\n');
        }
    }
    if (reader.hasError())
        return Result<QString>::failure(NotWord);
    text = text.trimmed();
    if (text.isEmpty())
        return Result<QString>::failure(QStringLiteral("This Word document holds no text."));
    return text;
}

} // namespace lumivale::server
