#pragma once

#include <QString>

namespace lumivale::server {

// Text made safe for HTML element content and quoted attribute values.
QString escapeHtml(const QString &text);

// A record id as one path segment of a link or form action, escaped.
QString pathSegment(const QString &id);

// A whole page with the portal's stylesheet. body is HTML already escaped;
// bodyClass styles the page as a whole ("auth" for the sign-in pages).
QString htmlPage(const QString &title, const QString &body, const QString &bodyClass = {});

// A stored time stamp (ISO 8601, UTC) as people read it: "15 Dec 2026, 14:05 UTC".
QString dateText(const QString &isoStamp);

// A hidden form field carrying the form's anti-forgery token.
QString csrfField(const QString &token);

// A one-button form that posts to action. label and classes are HTML.
QString postButton(const QString &action, const QString &csrfToken, const QString &label,
    const QString &classes = QStringLiteral("secondary small"));

// The product mark, decorative next to the product's name.
QString markImage(int size, const QString &classes = {});

} // namespace lumivale::server
