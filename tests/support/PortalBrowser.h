#pragma once

// What a web browser does on lumivale-server's pages: keep the cookies it is
// given, read a form's hidden fields, post the form, and pick out the
// lumivale:// link the sign-in page answers with. Header-only.

#include "tests/support/LumivaleServerProcess.h"

#include <QMap>
#include <QRegularExpression>
#include <QUrlQuery>

namespace lumivale::test {

struct Browser {
    QMap<QByteArray, QByteArray> cookies;

    QByteArray cookieHeader() const
    {
        QByteArrayList parts;
        for (auto it = cookies.cbegin(); it != cookies.cend(); ++it)
            parts << it.key() + '=' + it.value();
        return parts.join("; ");
    }
    void take(const HttpResponse &response)
    {
        for (const QByteArray &line : response.headerValues("Set-Cookie")) {
            const QByteArray pair = line.split(';').first();
            const qsizetype eq = pair.indexOf('=');
            cookies.insert(pair.left(eq).trimmed(), pair.mid(eq + 1));
        }
    }
};

// The value of a hidden form field, with the page's HTML escapes undone.
inline QString hiddenValue(const QByteArray &page, const QString &name)
{
    const QRegularExpression field(QStringLiteral("name=\"%1\" value=\"([^\"]*)\"").arg(name));
    return field.match(QString::fromUtf8(page))
        .captured(1)
        .replace("&quot;", "\"")
        .replace("&#39;", "'")
        .replace("&lt;", "<")
        .replace("&gt;", ">")
        .replace("&amp;", "&");
}

inline QUrl deepLinkIn(const QByteArray &page)
{
    const QRegularExpression link(QStringLiteral("href=\"(lumivale://[^\"]*)\""));
    return QUrl(
        link.match(QString::fromUtf8(page)).captured(1).replace(QLatin1String("&amp;"), QLatin1String("&")));
}

// An application/x-www-form-urlencoded body.
inline QByteArray form(const QList<QPair<QString, QString>> &fields)
{
    QUrlQuery query;
    for (const auto &[key, value] : fields)
        query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return query.query(QUrl::FullyEncoded).toLatin1();
}

// The lumivale:// link that the desktop sign-in page hands to the program:
// the page is opened and its form posted with the page's cookies and
// anti-forgery value ("create_account" or "sign_in"). The browser keeps the
// portal's sign-in cookie, for the dashboard's pages.
inline QUrl desktopSignInLink(HttpClient &http, const ServerProcess &server, const QString &mode,
    const QString &email, const QString &password, Browser &browser)
{
    const HttpResponse formPage = http.send("GET", server.url(QStringLiteral("/auth/desktop-auth")));
    browser.take(formPage);
    const HttpResponse done = http.send("POST", server.url(QStringLiteral("/auth/desktop-auth")),
        form({ { "csrf", hiddenValue(formPage.body, "csrf") },
            { "state", hiddenValue(formPage.body, "state") },
            { "return_to", hiddenValue(formPage.body, "return_to") }, { "mode", mode }, { "email", email },
            { "password", password } }),
        { { "Cookie", browser.cookieHeader() }, { "Content-Type", "application/x-www-form-urlencoded" } });
    browser.take(done);
    return deepLinkIn(done.body);
}

inline QUrl desktopSignInLink(HttpClient &http, const ServerProcess &server, const QString &mode,
    const QString &email, const QString &password)
{
    Browser browser;
    return desktopSignInLink(http, server, mode, email, password, browser);
}

// The token of that link, read as the program reads a deep link. Empty on failure.
inline QString desktopSignIn(HttpClient &http, const ServerProcess &server, const QString &mode,
    const QString &email, const QString &password)
{
    return QUrlQuery(desktopSignInLink(http, server, mode, email, password))
        .queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
}

} // namespace lumivale::test
