/*
 * Picks the program's own links out of argument lists and file-open events, logs them masked, then
 * stores and announces them unmasked. An empty list is dropped early, so it neither clears the
 * current one nor signals.
 */
#include "shell/DeepLinkInbox.h"

#include "core/AppConfig.h"
#include "core/TokenMasking.h"

#include <QFileOpenEvent>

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
    // Set before the signal, which also notifies the `current` property; its readers would
    // otherwise fetch the previous list.
    m_current = urls;
    emit urlsReceived(urls);
}

void DeepLinkInbox::watchUrlOpenEvents(QObject *application)
{
    application->installEventFilter(this);
}

bool DeepLinkInbox::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::FileOpen)
        return QObject::eventFilter(watched, event);
    const QStringList links
        = linksIn({ static_cast<QFileOpenEvent *>(event)->url().toString(QUrl::FullyEncoded) });
    deliver(links);
    // Only an event that carried a link is consumed; others go on to the application.
    return !links.isEmpty();
}

QStringList DeepLinkInbox::linksIn(const QStringList &arguments)
{
    // The colon makes the whole scheme match, not just its beginning.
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
