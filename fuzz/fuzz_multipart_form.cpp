#include "server/pages/MultipartForm.h"

using lumivale::server::MultipartForm;

// The first line is the Content-Type, the rest the body.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype lineEnd = input.indexOf('\n');
    const QByteArray contentType = lineEnd < 0 ? input : input.left(lineEnd);
    const QByteArray body = lineEnd < 0 ? QByteArray() : input.mid(lineEnd + 1);
    const auto form = MultipartForm::parse(contentType, body);
    if (form) {
        // The names the upload pages ask for.
        for (const QString &name :
            { QStringLiteral("resume"), QStringLiteral("file"), QStringLiteral("title") }) {
            form->field(name);
            form->file(name);
        }
    }
    return 0;
}
