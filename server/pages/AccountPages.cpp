/*
 * Serves the account page of a signed-in user and the three forms on it: change password, sign out
 * everywhere, delete account. Routes go through m_frame, which hands the handlers a WebLogin. A
 * failed post draws the whole page again through render(), with the message at the form it came
 * from. The two handlers that need a password give the hashing to m_hashes and answer in a
 * continuation, so they may return before the reply is sent.
 */
#include "server/pages/AccountPages.h"

#include "server/auth/PasswordHashPool.h"
#include "server/auth/PasswordHasher.h"
#include "server/http/HttpServer.h"
#include "server/pages/AuthPages.h"
#include "server/pages/BrowserSessions.h"
#include "server/pages/Html.h"
#include "server/pages/PortalFrame.h"
#include "server/store/UserRepository.h"

#include <QDebug>

namespace lumivale::server {

namespace {

using Method = QHttpServerRequest::Method;

// Also the base of the form actions in render(), whose endings must match the routes registered
// below.
const QString AccountPath = QStringLiteral("/dashboard/account");

// Keeps two failures apart: a wrong current password (currentOk false, answered with 401) and a
// hash that could not be made (currentOk true, newHash empty, answered with 503).
struct PasswordChange {
    bool currentOk = false;
    QString newHash; // empty when hashing failed
};

} // namespace

// Only the page itself is a GET; whatever changes the account is a POST.
void AccountPages::registerRoutes(HttpServer &server)
{
    m_frame.route(server, Method::Get, AccountPath, this, &AccountPages::show);
    m_frame.route(
        server, Method::Post, AccountPath + QStringLiteral("/password"), this, &AccountPages::changePassword);
    m_frame.route(server, Method::Post, AccountPath + QStringLiteral("/sign-out-everywhere"), this,
        &AccountPages::signOutEverywhere);
    m_frame.route(
        server, Method::Post, AccountPath + QStringLiteral("/delete"), this, &AccountPages::deleteAccount);
}

// changePassword() redirects here with "changed=password". The value is only compared with a fixed
// word, so no text from the query reaches the page.
void AccountPages::show(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login)
{
    render(reply, login, 200, {},
        request.query().queryItemValue("changed") == u"password"
            ? QStringLiteral("Your password was changed.")
            : QString());
}

// Draws the page for show() and for failed posts alike. error.form picks the form that shows the
// message, and error.field the input marked as invalid; an empty field marks none. Password inputs
// get no value, so what was typed is not sent back.
void AccountPages::render(
    const ReplyPtr &reply, const WebLogin &login, int status, const FormError &error, const QString &notice)
{
    // The user may be gone by now; the page is then drawn with an empty email.
    const auto user = m_users.findById(login.userId);
    // The "-error" id named here is the one errorLine() gives its paragraph. Both are built from
    // the form's key and must change together, or the input points at nothing.
    auto invalid = [&](const QString &form, const QString &field) {
        return error.form == form && error.field == field
            ? QStringLiteral(" aria-invalid=\"true\" aria-describedby=\"%1-error\"").arg(form)
            : QString();
    };
    // Only the message is escaped, because the form key is one of this file's fixed words.
    auto errorLine = [&](const QString &form) {
        return error.form == form
            ? QStringLiteral("<p class=\"field-error\" id=\"%1-error\" role=\"alert\">%2</p>")
                  .arg(form, escapeHtml(error.message))
            : QString();
    };
    const QString csrf = csrfField(login.csrfToken);
    // The values go in with one arg() call, which replaces the places in a single pass, so a "%5"
    // inside an email stays as it is. Chained calls would expand it. The numbers follow the
    // argument order, not the order on the page: %12, the sign-out error, stands before %9. The
    // notice is joined in front and takes no part in the replacement.
    const QString body = noticeHtml(notice)
        + QStringLiteral(
            "<div class=\"grid two\"><div class=\"stack\">"
            "<section class=\"card\" aria-labelledby=\"password-title\"><h2 id=\"password-title\">Change "
            "password</h2>"
            "<form method=\"post\" action=\"%1/password\" novalidate>%2"
            "<input type=\"hidden\" name=\"username\" value=\"%3\" autocomplete=\"username\">"
            "<div class=\"field\"><label for=\"current-password\">Current password</label>"
            "<input type=\"password\" id=\"current-password\" name=\"current_password\" required "
            "autocomplete=\"current-password\"%4></div>"
            "<div class=\"field\"><label for=\"new-password\">New password <span class=\"hint\">(at least %5 "
            "characters)</span></label><input type=\"password\" id=\"new-password\" name=\"new_password\" "
            "required "
            "autocomplete=\"new-password\"%6></div>"
            "<div class=\"field\"><label for=\"confirm-password\">New password, again</label>"
            "<input type=\"password\" id=\"confirm-password\" name=\"confirm_password\" required "
            "autocomplete=\"new-password\"%7></div>%8"
            "<button type=\"submit\">Change password</button></form></section>"
            "<section class=\"card\" aria-labelledby=\"everywhere-title\"><h2 id=\"everywhere-title\">Sign "
            "out "
            "everywhere</h2><p class=\"muted\">Every desktop app and browser signed in to this account is "
            "signed out, "
            "this one too. Live sessions stop. Sign in again where you still want to use Lumivale.</p>%12"
            "<form method=\"post\" action=\"%1/sign-out-everywhere\">%2"
            "<button type=\"submit\" class=\"secondary\">Sign out everywhere</button></form></section></div>"
            "<div class=\"stack\"><section class=\"card\" aria-labelledby=\"signed-in-title\"><h2 "
            "id=\"signed-in-title\">Signed in as</h2><p>%9</p></section>"
            "<section class=\"card danger-zone\" aria-labelledby=\"delete-title\"><h2 "
            "id=\"delete-title\">Delete "
            "account</h2><p class=\"muted\">Your sessions, transcripts, notes, resumes and documents are "
            "deleted with "
            "the account, for good.</p><form method=\"post\" action=\"%1/delete\" novalidate>%2"
            "<div class=\"field\"><label for=\"delete-password\">Your password</label>"
            "<input type=\"password\" id=\"delete-password\" name=\"password\" required "
            "autocomplete=\"current-password\"%10></div>%11"
            "<button type=\"submit\" class=\"danger\">Delete my "
            "account</button></form></section></div></div>")
              .arg(AccountPath, csrf, escapeHtml(user ? user->email : QString()),
                  invalid(QStringLiteral("password"), QStringLiteral("current")),
                  QString::number(AuthPages::MinPasswordLength),
                  invalid(QStringLiteral("password"), QStringLiteral("new")),
                  invalid(QStringLiteral("password"), QStringLiteral("confirm")),
                  errorLine(QStringLiteral("password")), escapeHtml(user ? user->email : QString()),
                  invalid(QStringLiteral("delete"), QStringLiteral("password")),
                  errorLine(QStringLiteral("delete")), errorLine(QStringLiteral("everywhere")));
    m_frame.page(reply, login, status, PortalSection::Account, QStringLiteral("Account"), body,
        QStringLiteral("Your password, where you are signed in, and your data."));
}

// The common answer when a handler cannot go on through no fault of the input: the user was not
// found, m_hashes took no work, or the new hash could not be made or stored. It names the form but
// no field.
void AccountPages::busy(const ReplyPtr &reply, const WebLogin &login, const QString &form)
{
    render(reply, login, 503, { form, {}, QStringLiteral("The server is busy. Please try again.") });
}

// The cheap checks on length and confirmation come first, so a form that cannot succeed costs no
// hashing. The current password is checked last, inside the hashing work.
void AccountPages::changePassword(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login)
{
    const QUrlQuery fields = request.formFields();
    const QString current = formValue(fields, "current_password");
    const QString next = formValue(fields, "new_password");
    const QString form = QStringLiteral("password");
    if (next.size() < AuthPages::MinPasswordLength || next.size() > AuthPages::MaxPasswordLength)
        return render(reply, login, 400,
            { form, QStringLiteral("new"),
                QStringLiteral("Choose a new password of at least %1 characters.")
                    .arg(AuthPages::MinPasswordLength) });
    if (next != formValue(fields, "confirm_password"))
        return render(reply, login, 400,
            { form, QStringLiteral("confirm"), QStringLiteral("The new passwords differ.") });
    const auto user = m_users.findById(login.userId);
    if (!user)
        return busy(reply, login, form);
    // The work captures copies only, neither this nor the request, so it does not depend on how
    // long they live.
    auto done = m_hashes.run([stored = user->passwordHash, current, next] {
        PasswordChange change;
        change.currentOk = PasswordHasher::verify(stored, current);
        // The new password is hashed only once the current one has proved right, which saves the
        // second costly step on a wrong guess.
        if (change.currentOk)
            change.newHash = PasswordHasher::hash(next);
        return change;
    });
    if (!done)
        return busy(reply, login, form);
    // Reply, login and user id are captured by value, since the handler's own arguments may be
    // gone when this runs.
    done->then(this, [this, reply, login, form, userId = user->id](const PasswordChange &change) {
        if (!change.currentOk)
            return render(
                reply, login, 401, { form, QStringLiteral("current"), QStringLiteral("Wrong password.") });
        // The empty check must stay in front: it keeps a failed hash from being stored as the
        // user's password hash.
        if (change.newHash.isEmpty() || !m_users.setPasswordHash(userId, change.newHash))
            return busy(reply, login, form);
        // A redirect instead of a page, so that reloading does not post the passwords again.
        reply->redirect(AccountPath + QStringLiteral("?changed=password"));
    });
}

void AccountPages::signOutEverywhere(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login)
{
    // The stored tokens go first. If that fails, nothing after it has run: browser logins stay,
    // m_revoked is not called, and the user can try again from the same page.
    if (const Status revoked = m_users.revokeTokens(login.userId); !revoked) {
        // The detailed error goes to the log only; the page shows a general message.
        qWarning().noquote() << "[Lumivale Server]" << revoked.error();
        return render(reply, login, 500,
            { QStringLiteral("everywhere"), {}, QStringLiteral("Signing out failed. Please try again.") });
    }
    m_logins.removeAllOf(login.userId);
    // The callback is optional. It is called only after the tokens are revoked, so whoever it
    // tells does not act on a sign-out that failed.
    if (m_revoked)
        m_revoked(login.userId);
    HeaderPairs headers;
    // Fills the headers that end this browser's own login; they must go out with the redirect
    // below.
    m_browser.signOut(request, headers);
    reply->redirect(QStringLiteral("/auth/desktop-auth?return_to=/dashboard"), headers);
}

// Being signed in is not enough: the password is asked for again, and nothing is removed until it
// has been verified.
void AccountPages::deleteAccount(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login)
{
    const QString form = QStringLiteral("delete");
    const auto user = m_users.findById(login.userId);
    if (!user)
        return busy(reply, login, form);
    auto checked
        = m_hashes.run([stored = user->passwordHash, password = formValue(request.formFields(), "password")] {
              return PasswordHasher::verify(stored, password);
          });
    if (!checked)
        return busy(reply, login, form);
    // The request is captured too, because signOut() needs it after the deletion, and the user as
    // a whole, because remove() takes more than the id.
    checked->then(this, [this, request, reply, login, form, user = *user](bool passwordOk) {
        if (!passwordOk)
            return render(reply, login, 401,
                { form, QStringLiteral("password"),
                    QStringLiteral("Wrong password: the account was kept.") });
        // On failure the browser stays signed in and m_revoked is not called, so the form can be
        // sent again.
        if (const Status removed = m_users.remove(user); !removed) {
            qWarning().noquote() << "[Lumivale Server]" << removed.error();
            return render(reply, login, 500,
                { form, {}, QStringLiteral("The account could not be deleted. Please try again.") });
        }
        if (m_revoked)
            m_revoked(user.id);
        HeaderPairs headers;
        m_browser.signOut(request, headers);
        // Built with htmlPage() and not m_frame.page(), which draws for a login; the account
        // behind this one no longer exists. The sign-out headers travel with this answer.
        reply->html(200,
            htmlPage(QStringLiteral("Account deleted"),
                QStringLiteral(
                    "<main class=\"auth-card\">%1<h1>Account deleted</h1><p class=\"lead\">Your account "
                    "and everything in it are gone.</p><p><a class=\"button wide\" "
                    "href=\"/auth/desktop-auth\">Create a new account</a></p></main>")
                    .arg(markImage(64, QStringLiteral("mark"))),
                QStringLiteral("auth")),
            headers);
    });
}

} // namespace lumivale::server
