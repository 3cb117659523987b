/*
 * Guards the portal's routes and draws the shell around their pages. route wraps a handler so that
 * it runs after the sign-in check and, for methods other than GET, the token check. The handler
 * gets the login found there and passes it on to page, which needs it for the account shown and
 * for the token in the sign-out form.
 */
#include "server/pages/PortalFrame.h"

#include "server/pages/BrowserSessions.h"
#include "server/pages/Html.h"
#include "server/pages/MultipartForm.h"
#include "server/store/UserRepository.h"

#include <QUrl>

namespace lumivale::server {

namespace {

// The token sits in the body, so the body's encoding decides how it is read. A multipart body that
// cannot be parsed gives an empty token.
QString formToken(const HttpRequest &request)
{
    if (request.header("Content-Type").toLower().startsWith("multipart/form-data")) {
        const auto form = MultipartForm::parse(request.header("Content-Type"), request.body());
        return form ? form->field("csrf") : QString();
    }
    return formValue(request.formFields(), "csrf");
}

// Stands apart from page because a refusal can happen with no login at hand, and page needs one.
QString refusalPage(const QString &title, const QString &message)
{
    return htmlPage(title,
        QStringLiteral("<main class=\"auth-card\">%1<h1>%2</h1><p class=\"alert\" role=\"alert\">%3</p>"
                       "<p><a href=\"/dashboard\">Back to your dashboard</a></p></main>")
            .arg(markImage(64, QStringLiteral("mark")), escapeHtml(title), escapeHtml(message)),
        QStringLiteral("auth"));
}

} // namespace

void PortalFrame::route(HttpServer &server, QHttpServerRequest::Method method, const QString &pattern,
    Handler handler, BodyLimit bodyLimit) const
{
    // The lambda keeps a pointer to this frame, so the frame must outlive the routes registered on
    // the server.
    server.route(
        method, pattern,
        [this, handler = std::move(handler)](const HttpRequest &request, const ReplyPtr &reply) {
            const auto login = m_browser.current(request);
            // This comes first because the token check below compares with the login's own token.
            // A GET can be repeated after signing in, so it is redirected with its path; a posted
            // body would be lost, so other methods get a 403.
            if (!login) {
                if (request.method() != QHttpServerRequest::Method::Get)
                    return reply->html(403,
                        refusalPage(QStringLiteral("Signed out"), QStringLiteral("Please sign in again.")));
                // Slashes are left as they are, so "/dashboard/stories" stays readable in
                // return_to, while characters such as "&" are encoded and cannot end the
                // parameter.
                return reply->redirect(QStringLiteral("/auth/desktop-auth?return_to=")
                    + QString::fromLatin1(QUrl::toPercentEncoding(request.path(), "/")));
            }
            if (request.method() != QHttpServerRequest::Method::Get
                && !BrowserSessions::sameToken(login->csrfToken, formToken(request)))
                return reply->html(403,
                    refusalPage(QStringLiteral("Refused"),
                        QStringLiteral("This form was not sent from your dashboard. Please try again from "
                                       "the page itself.")));
            handler(request, reply, *login);
        },
        bodyLimit);
}

void PortalFrame::page(const ReplyPtr &reply, const WebLogin &login, int status, PortalSection section,
    const QString &title, const QString &body, const QString &lead) const
{
    // A new PortalSection needs an entry here to get a link in the top bar.
    static const QList<std::pair<PortalSection, std::pair<QString, QString>>> sections = {
        { PortalSection::Dashboard, { QStringLiteral("/dashboard"), QStringLiteral("Sessions") } },
        { PortalSection::Resumes, { QStringLiteral("/dashboard/resumes"), QStringLiteral("Resumes") } },
        { PortalSection::Documents, { QStringLiteral("/dashboard/documents"), QStringLiteral("Documents") } },
        { PortalSection::Stories, { QStringLiteral("/dashboard/stories"), QStringLiteral("Stories") } },
        { PortalSection::Account, { QStringLiteral("/dashboard/account"), QStringLiteral("Account") } },
    };
    QString nav;
    for (const auto &[which, link] : sections) {
        // The attribute brings its own leading space, so the other links have no stray gap in
        // their tag.
        nav += QStringLiteral("<a href=\"%1\"%2>%3</a>")
                   .arg(link.first, which == section ? QStringLiteral(" aria-current=\"page\"") : QString(),
                       link.second);
    }
    // If no user is found, the address stays blank and the page is still shown.
    const auto user = m_users.findById(login.userId);
    const QString top
        = QStringLiteral("<header class=\"topbar\"><div class=\"topbar-inner\">"
                         "<a class=\"brand\" href=\"/dashboard\">%1<span>Lumivale</span></a>"
                         "<nav class=\"topnav\" aria-label=\"Portal\">%2</nav>"
                         "<div class=\"who\"><span>%3</span>%4</div></div></header>")
              .arg(markImage(32), nav, escapeHtml(user ? user->email : QString()),
                  postButton(QStringLiteral("/auth/sign-out"), login.csrfToken, QStringLiteral("Sign out")));
    const QString head
        = QStringLiteral("<div class=\"page-head\"><div><h1>%1</h1>%2</div></div>")
              .arg(escapeHtml(title),
                  lead.isEmpty() ? QString() : QStringLiteral("<p>%1</p>").arg(escapeHtml(lead)));
    reply->html(
        status, htmlPage(title, top + QStringLiteral("<main>") + head + body + QStringLiteral("</main>")));
}

// An empty message gives no markup at all, so a caller can insert the result without testing
// first.
QString alertHtml(const QString &error)
{
    return error.isEmpty()
        ? QString()
        : QStringLiteral("<p class=\"alert\" role=\"alert\">%1</p>").arg(escapeHtml(error));
}

QString noticeHtml(const QString &notice)
{
    return notice.isEmpty()
        ? QString()
        : QStringLiteral("<p class=\"notice\" role=\"status\">%1</p>").arg(escapeHtml(notice));
}

} // namespace lumivale::server
