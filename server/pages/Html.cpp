/*
 * Builds the HTML fragments and the page shell from which portal pages are put together as
 * strings. Helpers pass plain text through escapeHtml(), while arguments meant as HTML go in
 * untouched, so callers escape those first. No state is kept between calls.
 */
#include "server/pages/Html.h"

#include <QDateTime>
#include <QLocale>
#include <QUrl>

namespace lumivale::server {

QString escapeHtml(const QString &text)
{
    QString out = text.toHtmlEscaped();
    // toHtmlEscaped() leaves apostrophes alone. Replacing them afterwards keeps the new entity's
    // ampersand from being escaped again.
    out.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    return out;
}

QString pathSegment(const QString &id)
{
    // An id of a/b becomes a%2Fb and so stays one segment.
    return escapeHtml(QString::fromLatin1(QUrl::toPercentEncoding(id)));
}

QString htmlPage(const QString &title, const QString &body, const QString &bodyClass)
{
    // One arg() call fills all three places at once, so a %1 inside body stays text; chained calls
    // would scan it again.
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                          "<meta name=\"color-scheme\" content=\"dark light\">"
                          "<title>%1 · Lumivale</title>"
                          "<link rel=\"icon\" href=\"/static/mark.svg\" type=\"image/svg+xml\">"
                          "<link rel=\"stylesheet\" href=\"/static/portal.css\">"
                          "</head><body%3>\n%2\n</body></html>\n")
        .arg(escapeHtml(title), body,
            bodyClass.isEmpty() ? QString() : QStringLiteral(" class=\"%1\"").arg(escapeHtml(bodyClass)));
}

QString dateText(const QString &isoStamp)
{
    const QDateTime time = QDateTime::fromString(isoStamp, Qt::ISODateWithMs);
    if (!time.isValid())
        return isoStamp;
    // 2026-12-15T16:05:00+02:00 gives 15 Dec 2026, 14:05 UTC, with English month names whatever
    // the server's locale.
    return QLocale::c().toString(time.toUTC(), QStringLiteral("d MMM yyyy, HH:mm")) + QStringLiteral(" UTC");
}

QString csrfField(const QString &token)
{
    return QStringLiteral("<input type=\"hidden\" name=\"csrf\" value=\"%1\">").arg(escapeHtml(token));
}

QString postButton(
    const QString &action, const QString &csrfToken, const QString &label, const QString &classes)
{
    // The token must arrive raw, since csrfField() escapes it.
    return QStringLiteral("<form class=\"inline\" method=\"post\" action=\"%1\">%2"
                          "<button type=\"submit\" class=\"%3\">%4</button></form>")
        .arg(action, csrfField(csrfToken), classes, label);
}

QString markImage(int size, const QString &classes)
{
    return QStringLiteral("<img src=\"/static/mark.svg\" alt=\"\" width=\"%1\" height=\"%1\"%2>")
        .arg(size)
        .arg(classes.isEmpty() ? QString() : QStringLiteral(" class=\"%1\"").arg(classes));
}

} // namespace lumivale::server
