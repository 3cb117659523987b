#include "ui/app/DeepLinkPayload.h"

#include <QRegularExpression>

#include <cstdlib>

using lumivale::DeepLinkPayload;

namespace {

bool isPlainWord(const QString &text)
{
    static const QRegularExpression word(QStringLiteral("^[A-Za-z0-9]{8,}$"));
    return word.match(text).hasMatch();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString url = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const DeepLinkPayload payload = DeepLinkPayload::parse(url);
    payload.isSessionRequest();
    // The log line never shows the token the link carried, however the link
    // spelled its name. Only a token that is plain, long and written once in
    // the link is looked for, and not within the fields the log shows on
    // purpose (a broken link's session id may run on into its token).
    const QString logged = payload.describe();
    if (payload.token && isPlainWord(*payload.token) && url.count(*payload.token) == 1
        && logged.contains(*payload.token) && !payload.action.contains(*payload.token)
        && !payload.sessionId.value_or(QString()).contains(*payload.token))
        std::abort();
    return 0;
}
