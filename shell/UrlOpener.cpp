#include "UrlOpener.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QUrl>

namespace lumivale {

bool UrlOpener::accepts(const QString &address)
{
    static const QRegularExpression allowed(
        QStringLiteral(R"(^(?:mailto:|tel:|https?://)[\p{L}\p{Nd}_].+\z)"));
    return allowed.match(address).hasMatch();
}

Status UrlOpener::open(const QString &address) const
{
    if (!accepts(address))
        return Status::failure(QStringLiteral("Not allowed to open this address: only mailto:, tel:, http:// "
                                              "and https:// addresses are opened"));
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return Status::failure(QStringLiteral("Not a valid url: %1").arg(url.errorString()));
    if (!QDesktopServices::openUrl(url))
        return Status::failure(QStringLiteral("No application could open the address"));
    return {};
}

} // namespace lumivale
