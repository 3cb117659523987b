#include "ui/app/DeepLinkPayload.h"

#include <QJsonDocument>
#include <QJsonObject>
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
    // The line is read back as the JSON it is, so that an escape such as
    // "\u001a" next to the token's first letters is not taken for the token.
    const QJsonObject logged = QJsonDocument::fromJson(payload.describe().toUtf8()).object();
    if (logged.isEmpty())
        std::abort();
    const QString loggedUrl = logged.value(QLatin1String("rawUrl")).toString();
    const bool tokenLogged = payload.token
        && (loggedUrl.contains(*payload.token)
            || logged.value(QLatin1String("token")).toString() == *payload.token);
    if (payload.token && isPlainWord(*payload.token) && url.count(*payload.token) == 1 && tokenLogged
        && !payload.action.contains(*payload.token)
        && !payload.sessionId.value_or(QString()).contains(*payload.token))
        std::abort();
    return 0;
}
