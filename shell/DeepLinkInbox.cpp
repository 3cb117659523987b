#include "shell/DeepLinkInbox.h"

#include "core/AppConfig.h"
#include "core/TokenMasking.h"

#include <cstdio>

namespace lumivale {

void DeepLinkInbox::deliver(const QStringList &urls)
{
    if (urls.isEmpty())
        return;
    QStringList shown;
    for (const QString &url : urls)
        shown.append(masked(url));
    std::printf("[Lumivale] Deep links received: %s\n", qPrintable(shown.join(QStringLiteral(", "))));
    std::fflush(stdout);
    m_current = urls;
    emit urlsReceived(urls);
}

QStringList DeepLinkInbox::linksIn(const QStringList &arguments)
{
    const QString prefix = AppConfig::urlScheme + QLatin1Char(':');
    QStringList links;
    for (const QString &argument : arguments) {
        if (argument.startsWith(prefix, Qt::CaseInsensitive))
            links.append(argument);
    }
    return links;
}

QString DeepLinkInbox::masked(const QString &url)
{
    return maskedTokens(url);
}

} // namespace lumivale
