#include "server/portal/UploadedText.h"

#include <QStringDecoder>

namespace lumivale::server {

Result<QString> UploadedText::extract(const QByteArray &content)
{
    if (content.size() > MaxBytes)
        return Result<QString>::failure(QStringLiteral("The file is larger than 1 MiB."));
    if (content.contains('\0'))
        return Result<QString>::failure(QStringLiteral("Only text files can be uploaded."));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(content);
    if (decoder.hasError())
        return Result<QString>::failure(QStringLiteral("The file is not UTF-8 text."));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

Result<LibraryUpload> LibraryUpload::read(
    const QString &title, const QString &fileName, const QByteArray &content, const QString &category)
{
    const Result<QString> text = UploadedText::extract(content);
    if (!text)
        return Result<LibraryUpload>::failure(text.error());
    LibraryUpload upload { title.trimmed(), fileName, *text, category.trimmed() };
    if (upload.title.isEmpty())
        upload.title = upload.fileName;
    if (upload.category.isEmpty())
        upload.category = QStringLiteral("general");
    return upload;
}

} // namespace lumivale::server
