// Text read from uploaded resumes and documents: fixtures made here (a PDF
// drawn with QPdfWriter, a Word document zipped with libzip) and the files
// that must be refused with a message of their own.

#include "server/portal/UploadedText.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTest>

#include <zip.h>

using namespace lumivale::server;

namespace {

// A one-page PDF with the given lines drawn as text (none: a drawing only,
// like a scanned page).
QByteArray pdfWith(const QStringList &lines)
{
    // QPdfWriter completes the file only when it is destroyed. The inner scope ends the painter
    // first and then the writer, so the buffer is read after both have finished. Reading it inside
    // the scope would give an incomplete PDF.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.setFont(QFont(QStringLiteral("Inter"), 12));
        // Positions are in the writer's device units, 1200 to the inch by default. A 12 point font
        // is 200 units high, so baselines at 400, 700 and so on, 300 apart, keep the lines from
        // overlapping.
        int y = 400;
        for (const QString &line : lines) {
            painter.drawText(300, y, line);
            y += 300;
        }
        // The page gets content but no characters, which is what the "no text" refusal is tested
        // with.
        if (lines.isEmpty())
            painter.fillRect(300, 300, 2000, 2000, Qt::black);
    }
    return buffer.data();
}

// A zip archive of the given entries, made in memory.
QByteArray zipOf(const QList<std::pair<QByteArray, QByteArray>> &entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t *archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    // The archive takes over one reference to the target and zip_close() gives it up. This extra
    // reference keeps the target alive so that the finished bytes can be read back, and
    // zip_source_free() below drops it.
    zip_source_keep(target);
    for (const auto &[name, data] : entries) {
        // The last argument 0 leaves the bytes owned by the caller. libzip does not copy them and
        // reads them only in zip_close(), so the entries must stay alive until then. The loop
        // binds by reference to the caller's list, which does.
        zip_source_t *source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        zip_file_add(archive, name.constData(), source, ZIP_FL_OVERWRITE);
    }
    // Entries are compressed and written into the target here, so its size is known only after
    // this call.
    zip_close(archive);
    QByteArray bytes;
    zip_stat_t stat;
    if (zip_source_stat(target, &stat) == 0 && zip_source_open(target) == 0) {
        bytes.resize(qsizetype(stat.size));
        zip_source_read(target, bytes.data(), stat.size);
        zip_source_close(target);
    }
    zip_source_free(target);
    zip_error_fini(&error);
    return bytes;
}

// The body is inserted as it stands, without escaping, so a test can pass malformed markup and
// still get a well-formed zip around it.
QByteArray docxWith(const QByteArray &body)
{
    const QByteArray document
        = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
          R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
          "<w:body>"
        + body + "</w:body></w:document>";
    return zipOf({ { "[Content_Types].xml", "<Types/>" }, { "word/document.xml", document } });
}

} // namespace

// Both tests are table-driven: each row of a _data() function is one uploaded file, passed to
// UploadedFile::text() as a name and its bytes.
class UploadedFileTest : public QObject {
    Q_OBJECT

private slots:
    void extractsText_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("expected"); // lines of the text, in order

        QTest::newRow("PDF") << "cv.pdf" << pdfWith({ "Jane Doe", "Staff Engineer, Berlin" })
                             << QStringList { "Jane Doe", "Staff Engineer, Berlin" };
        // The upper-case extension must be recognised too. Adjacent runs join without a gap ("Jane
        // " and "Doe"), a tab element becomes a tab character, a break or a new paragraph starts a
        // new line, and &lt; is decoded.
        QTest::newRow("Word: paragraphs, runs, tab, break")
            << "cv.DOCX"
            << docxWith("<w:p><w:r><w:t>Jane </w:t></w:r><w:r><w:t>Doe</w:t></w:r></w:p>"
                        "<w:p><w:r><w:t>Staff Engineer</w:t><w:tab/><w:t>Berlin</w:t><w:br/>"
                        "<w:t xml:space=\"preserve\">Led the &lt;Kafka&gt; migration</w:t></w:r></w:p>")
            << QStringList { "Jane Doe", "Staff Engineer\tBerlin", "Led the <Kafka> migration" };
        // The three bytes EF BB BF must be dropped by the reader. The trimming in extractsText()
        // would not hide them, because the mark does not count as white space.
        QTest::newRow("Markdown with a byte-order mark")
            << "cv.md" << QByteArray("\xEF\xBB\xBF# Jane Doe\nC++") << QStringList { "# Jane Doe", "C++" };
        QTest::newRow("text") << "cv.txt" << QByteArray("Jane Doe — 日本")
                              << QStringList { "Jane Doe — 日本" };
    }

    void extractsText()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        const auto text = UploadedFile::text(fileName, content);
        QVERIFY2(text.ok(), qPrintable(text.error()));
        QStringList lines = text->split(QLatin1Char('\n'));
        // Spacing that depends on layout is evened out before comparing: line ends are trimmed,
        // runs of spaces become one and blank lines go. Tabs inside a line are kept, which the
        // Word row relies on.
        for (QString &line : lines)
            line = line.trimmed().replace(QRegularExpression(QStringLiteral(" {2,}")), QStringLiteral(" "));
        lines.removeAll(QString());
        QCOMPARE(lines, expected);
    }

    void refusesWithAReason_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");

        const QByteArray pdf = pdfWith({ "Jane Doe" });
        // A PDF keeps its cross-reference table and trailer at the end, so the first third still
        // looks like a PDF from its header but has lost its index.
        QTest::newRow("damaged PDF") << "cv.pdf" << pdf.left(pdf.size() / 3) << "could not be read";
        QTest::newRow("not a PDF at all") << "cv.pdf" << QByteArray("Jane Doe") << "could not be read";
        QTest::newRow("PDF without text") << "scan.pdf" << pdfWith({}) << "no text";
        // This archive opens without error but has no word/document.xml.
        QTest::newRow("zip that is not a Word document")
            << "cv.docx" << zipOf({ { "notes.txt", "Jane Doe" } }) << "not a Word document";
        // The zip signature alone must not be enough: there is no archive directory behind it.
        QTest::newRow("not a zip") << "cv.docx" << QByteArray("PK\x03\x04 truncated")
                                   << "not a Word document";
        // The w:t element is never closed, so the zip is sound and the XML parser is what fails.
        QTest::newRow("broken document XML")
            << "cv.docx" << docxWith("<w:p><w:t>Jane</w:p>") << "not a Word document";
        QTest::newRow("Word document without text") << "cv.docx" << docxWith("<w:p/>") << "no text";
        // 12 << 20 is 12,582,912 bytes against a limit of 10,485,760. The content is plain
        // letters, so size is the only ground for refusal.
        QTest::newRow("12 MiB") << "cv.txt" << QByteArray(12 << 20, 'a') << "larger than 10 MiB";
        // The length 8 counts the NUL: 4 + 1 + 3. Without it the array would stop at "Jane" and be
        // ordinary text.
        QTest::newRow("binary in a .txt") << "cv.txt" << QByteArray("Jane\0Doe", 8) << "Only text";
        QTest::newRow("empty text") << "cv.md" << QByteArray(" \n ") << "empty";
        // The bytes would pass as text, so the refusal has to come from the extension.
        QTest::newRow("other kind") << "cv.odt" << QByteArray("Jane") << "Upload a PDF";
    }

    // Only a part of each message is compared, so the wording around it may change but the
    // distinguishing phrase may not.
    void refusesWithAReason()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        const auto text = UploadedFile::text(fileName, content);
        QVERIFY(!text.ok());
        QVERIFY2(text.error().contains(reason), qPrintable(text.error()));
    }
};

// pdfWith() draws text with a QFont, which needs a GUI application object and not just a core one.
QTEST_MAIN(UploadedFileTest)
#include "tst_uploadedfile.moc"
