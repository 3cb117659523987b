#include "server/pages/Html.h"

namespace lumivale::server {

QString escapeHtml(const QString &text)
{
    QString out = text.toHtmlEscaped();
    out.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    return out;
}

QString htmlPage(const QString &title, const QString &body)
{
    return QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<title>%1 · Lumivale</title><style>"
        "body{font-family:system-ui,sans-serif;max-width:52rem;margin:2rem auto;padding:0 1rem;color:#1c1c1e}"
        "nav a{margin-right:1rem}table{border-collapse:collapse;width:100%}"
        "td,th{border-bottom:1px solid #ddd;padding:.4rem;text-align:left;vertical-align:top}"
        "pre{white-space:pre-wrap;background:#f5f5f7;padding:.8rem;border-radius:6px}"
        ".error{color:#b00020}form.inline{display:inline}label{display:block;margin:.5rem 0}"
        "</style></head><body>\n%2\n</body></html>\n")
        .arg(escapeHtml(title), body);
}

QString csrfField(const QString &token)
{
    return QStringLiteral("<input type=\"hidden\" name=\"csrf\" value=\"%1\">").arg(escapeHtml(token));
}

} // namespace lumivale::server
