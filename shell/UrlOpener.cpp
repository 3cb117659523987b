/*
 * Passes an address through three checks in order, the allow-list, strict parsing and the
 * desktop's handler, and the first one that refuses sets the error.
 */
#include "shell/UrlOpener.h"

#include "core/OpenableAddress.h"

#include <QDesktopServices>
#include <QUrl>

namespace lumivale {

Status UrlOpener::open(const QString &address) const
{
    if (!isOpenableAddress(address))
        return Status::failure(QStringLiteral("Not allowed to open this address: only mailto:, tel:, http:// "
                                              "and https:// addresses are opened"));
    // StrictMode makes a malformed address invalid instead of letting QUrl repair it.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return Status::failure(QStringLiteral("Not a valid url: %1").arg(url.errorString()));
    if (!QDesktopServices::openUrl(url))
        return Status::failure(QStringLiteral("No application could open the address"));
    return {};
}

} // namespace lumivale
