#pragma once

#include <QString>

namespace lumivale::server {

// Text made safe for HTML element content and quoted attribute values.
QString escapeHtml(const QString &text);

// A whole page in the portal's plain layout. body is HTML already escaped.
QString htmlPage(const QString &title, const QString &body);

// A hidden form field carrying the form's anti-forgery token.
QString csrfField(const QString &token);

} // namespace lumivale::server
