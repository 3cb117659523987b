/*
 * Answers the sign-in page and its posts. A GET draws the form; a POST passes the form token and
 * the throttle, then either checks the password or creates an account, and both ways end in
 * completeSignIn, which replies with a redirect or with the link to the desktop app. Password
 * hashing runs on a pool, so submit and createAccount can return before the reply is written, and
 * a continuation finishes it. SignInForm and SignInAttempt travel along by value, so that an error
 * page can show the typed values again and the throttle is told about the same attempt it was
 * asked about.
 */
#include "server/pages/AuthPages.h"

#include "server/auth/PasswordHashPool.h"
#include "server/auth/PasswordHasher.h"
#include "server/auth/TokenCheck.h"
#include "server/http/HttpServer.h"
#include "server/pages/BrowserSessions.h"
#include "server/pages/Html.h"
#include "server/store/LoginThrottle.h"
#include "server/store/UserRepository.h"

#include <QDebug>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace lumivale::server {

namespace {

using Method = QHttpServerRequest::Method;

const QString SignInPath = QStringLiteral("/auth/desktop-auth");

// Checks the rough shape only: one @ with text on both sides, at most 254 characters. "a@b"
// passes, "a@b@c" and "@b" do not. Whether the address exists is not tested.
bool plausibleEmail(const QString &email)
{
    static const QRegularExpression shape(QStringLiteral("^[^@\\s]+@[^@\\s]+$"));
    return email.size() <= 254 && shape.match(email).hasMatch();
}

// Both values are percent-encoded, so a character such as & cannot start another parameter: the
// state "a&b" becomes "&state=a%26b". An empty state is left out altogether.
QString deepLink(const QString &token, const QString &state)
{
    QString link = QStringLiteral("lumivale://?token=") + QString::fromLatin1(QUrl::toPercentEncoding(token));
    if (!state.isEmpty())
        link += QStringLiteral("&state=") + QString::fromLatin1(QUrl::toPercentEncoding(state));
    return link;
}

} // namespace

// Returns the path unchanged or an empty string, which the callers read as "go to the desktop
// app". "/dashboard" and "/dashboard/sessions/7" pass; "/dashboards", "//host/dashboard",
// "/dashboard?x=1" and "/dashboard/../x" fail, because the pattern has no room for a host, a query
// or a dot.
QString safeReturnPath(const QString &requested)
{
    // Anchored at the very end: "$" alone would let a trailing line break through.
    static const QRegularExpression dashboard(
        QRegularExpression::anchoredPattern(QStringLiteral("/dashboard(/[A-Za-z0-9_/-]*)?")));
    return dashboard.match(requested).hasMatch() ? requested : QString();
}

// The handlers capture this object, so it has to live as long as the server can still call them.
void AuthPages::registerRoutes(HttpServer &server)
{
    server.route(
        Method::Get, SignInPath, [this](const HttpRequest &rq, const ReplyPtr &r) { showForm(rq, r); });
    server.route(
        Method::Post, SignInPath, [this](const HttpRequest &rq, const ReplyPtr &r) { submit(rq, r); });
    server.route(
        Method::Post, "/auth/sign-out", [this](const HttpRequest &rq, const ReplyPtr &r) { signOut(rq, r); });
}

void AuthPages::showForm(const HttpRequest &request, const ReplyPtr &reply)
{
    // Nothing is signed in here. The query only fills the form, whose hidden fields carry state
    // and return_to on to the POST. A mode other than "create_account" means signing in.
    SignInForm form;
    form.state = request.query().queryItemValue("state", QUrl::FullyDecoded);
    form.returnTo = safeReturnPath(request.query().queryItemValue("return_to", QUrl::FullyDecoded));
    form.creating = request.query().queryItemValue("mode") == QLatin1String("create_account");
    renderForm(request, reply, 200, {}, form);
}

// Draws the form for a first visit and for each error, with the status given by the caller.
// headers is taken by value because the form token may have to add its cookie to the ones passed
// in, such as Retry-After.
void AuthPages::renderForm(const HttpRequest &request, const ReplyPtr &reply, int status,
    const QString &error, const SignInForm &form, HeaderPairs headers, ErrorAt at)
{
    // Has to come before the reply is sent: for a browser without a usable form cookie this call
    // appends the Set-Cookie header, and without that cookie the token in the form would match
    // nothing when posted.
    const QString token = m_browser.anonymousFormToken(request, headers);
    // The attributes point to the element "form-error", which exists only when there is an error
    // text, hence the test for an empty error first. An error about the form as a whole marks
    // neither field.
    auto invalid = [&](ErrorAt field) {
        return !error.isEmpty() && at == field
            ? QStringLiteral(" aria-invalid=\"true\" aria-describedby=\"form-error\"")
            : QString();
    };
    const QString checked = QStringLiteral(" checked");
    // All places are filled by one arg() call, in a single pass, so a "%1" typed into the e-mail
    // field stays text. Chained calls would replace it. Values that come from the request go
    // through escapeHtml, and the password is not written back into the page.
    const QString body
        = QStringLiteral(
            "<main class=\"auth-card\">%1<h1>Lumivale</h1>"
            "<p class=\"lead\">Your interview copilot. Sign in to pair the desktop app and to review "
            "your sessions.</p>%2"
            "<form method=\"post\" action=\"%3\" novalidate>%4"
            "<input type=\"hidden\" name=\"state\" value=\"%5\">"
            "<input type=\"hidden\" name=\"return_to\" value=\"%6\">"
            "<fieldset class=\"switch\"><legend class=\"visually-hidden\">What would you like to do?</legend>"
            "<input type=\"radio\" id=\"mode-sign-in\" name=\"mode\" value=\"sign_in\"%7>"
            "<label for=\"mode-sign-in\">Sign in</label>"
            "<input type=\"radio\" id=\"mode-create\" name=\"mode\" value=\"create_account\"%8>"
            "<label for=\"mode-create\">Create account</label></fieldset>"
            "<div class=\"field\"><label for=\"email\">E-mail</label>"
            "<input type=\"email\" id=\"email\" name=\"email\" value=\"%9\" required "
            "autocomplete=\"username\"%10></div>"
            "<div class=\"field\"><label for=\"password\">Password <span class=\"hint\">(at least %11 "
            "characters for a new account)</span></label>"
            "<input type=\"password\" id=\"password\" name=\"password\" required "
            "autocomplete=\"current-password\"%12></div>"
            "<button type=\"submit\" class=\"wide\">Continue</button></form>"
            "<p class=\"next-step\">%13</p></main>")
              .arg(markImage(64, QStringLiteral("mark")),
                  error.isEmpty() ? QString()
                                  : QStringLiteral("<p class=\"alert\" id=\"form-error\" "
                                                   "role=\"alert\">%1</p>")
                                        .arg(escapeHtml(error)),
                  SignInPath, csrfField(token), escapeHtml(form.state), escapeHtml(form.returnTo),
                  form.creating ? QString() : checked, form.creating ? checked : QString(),
                  escapeHtml(form.email), invalid(ErrorAt::Email), QString::number(MinPasswordLength),
                  invalid(ErrorAt::Password),
                  form.returnTo.isEmpty()
                      ? QStringLiteral("Once you are signed in, you will be sent back to the "
                                       "Lumivale app.")
                      : QStringLiteral("Once you are signed in, you will go on to your "
                                       "dashboard."));
    reply->html(status, htmlPage(QStringLiteral("Sign in"), body, QStringLiteral("auth")), headers);
}

// The order matters: the cheap tests (form token, throttle) come before the account lookup and the
// costly hashing, so a refused post takes no place in the pool.
void AuthPages::submit(const HttpRequest &request, const ReplyPtr &reply)
{
    const QUrlQuery fields = request.formFields();
    // return_to is checked again although showForm has done so, because a hidden field comes back
    // from the browser with whatever text the sender chose.
    SignInForm form { normalizedEmail(formValue(fields, "email")), formValue(fields, "password"),
        formValue(fields, "state"), safeReturnPath(formValue(fields, "return_to")),
        formValue(fields, "mode") == QLatin1String("create_account") };
    // The typed values are kept, and renderForm puts a valid token into the new page, so sending
    // it again can succeed even if the cookie had expired.
    if (!m_browser.anonymousFormTokenMatches(request, formValue(fields, "csrf")))
        return renderForm(request, reply, 403, QStringLiteral("The form expired. Please try again."), form);

    // An attempt is described by account, client address and device. The device is empty unless
    // this browser carries a signed cookie for this very account.
    const SignInAttempt attempt { form.email, request.clientAddress(m_trustedProxies).toString(),
        m_browser.rememberedDevice(request, form.email) };
    // The same number goes into the message and the Retry-After header. This test also covers
    // account creation, which branches off only afterwards.
    if (const qint64 wait = m_throttle.waitSeconds(attempt); wait > 0)
        return renderForm(request, reply, 429,
            QStringLiteral("Too many failed attempts. Try again in %1 seconds.").arg(wait), form,
            { qMakePair(QByteArray("Retry-After"), QByteArray::number(wait)) });

    if (form.creating)
        return createAccount(request, reply, form, attempt);

    // Hashing takes a tenth of a second and 64 MiB on purpose: it runs off
    // the event loop, which keeps serving the realtime sockets meanwhile.
    const auto user = m_users.findByEmail(form.email);
    // Empty when no account has this address. The worker gets copies of the hash and the password,
    // so it touches neither the repository nor this object from its own thread.
    const QString storedHash = user ? user->passwordHash : QString();
    auto checked = m_hashes.run([storedHash, password = form.password] {
        // An unknown address also goes through the hasher instead of failing at once, and later
        // gets the same 401 text as a wrong password, so the answer does not tell which of the two
        // it was.
        if (storedHash.isEmpty()) {
            PasswordHasher::verifyDummy(password);
            return false;
        }
        return PasswordHasher::verify(storedHash, password);
    });
    // The pool took no job. This comes before recordFailure, so a busy server does not count
    // against the person signing in.
    if (!checked)
        return renderBusy(request, reply, form);
    // Counted as a failure before the check and forgotten on success:
    // attempts sent side by side would otherwise all pass the wait above
    // before the first of them has failed.
    m_throttle.recordFailure(attempt);
    // Passing this as context makes the continuation run in this object's thread, where the
    // repositories and the throttle are used, and drops it if the object is gone. The captures are
    // copies because submit has returned by then.
    checked->then(this, [this, request, reply, form, user, attempt](bool passwordOk) {
        if (!passwordOk)
            return renderForm(request, reply, 401, QStringLiteral("Wrong e-mail address or password."), form,
                {}, ErrorAt::Password);
        // Takes back the failure noted in advance. A true result also means that the stored hash
        // was not empty, so user holds a row and may be dereferenced below.
        m_throttle.recordSuccess(attempt);
        completeSignIn(request, reply, *user, attempt, form);
    });
}

// Called by submit after the form token and the general wait have passed. The input is checked
// before the pool is used, and the account is stored only once its hash is there.
void AuthPages::createAccount(
    const HttpRequest &request, const ReplyPtr &reply, const SignInForm &form, const SignInAttempt &attempt)
{
    if (!plausibleEmail(form.email))
        return renderForm(
            request, reply, 400, QStringLiteral("Enter a valid e-mail address."), form, {}, ErrorAt::Email);
    // size() counts UTF-16 units, not visible characters: eight plain letters are enough, and so
    // are four emoji that take two units each.
    if (form.password.size() < MinPasswordLength || form.password.size() > MaxPasswordLength)
        return renderForm(request, reply, 400,
            QStringLiteral("Choose a password of at least %1 characters.").arg(MinPasswordLength), form, {},
            ErrorAt::Password);
    // A separate limit that depends on the client address alone, since a new account has no
    // history of its own to judge by.
    if (const qint64 wait = m_throttle.creationWaitSeconds(attempt.address); wait > 0)
        return renderForm(request, reply, 429,
            QStringLiteral("Too many accounts were created from your address. Try again in %1 seconds.")
                .arg(wait),
            form, { qMakePair(QByteArray("Retry-After"), QByteArray::number(wait)) });
    auto hashed = m_hashes.run([password = form.password] { return PasswordHasher::hash(password); });
    if (!hashed)
        return renderBusy(request, reply, form);
    // Counted as soon as the job is accepted, not when the account exists, so that creations sent
    // side by side are seen by the limit. A post turned away by the full pool is not counted.
    m_throttle.recordCreation(attempt.address);
    hashed->then(this, [this, request, reply, form, attempt](const QString &hash) {
        // An empty hash means hashing failed. It must not reach create(), since submit treats an
        // empty stored hash as "no such account".
        if (hash.isEmpty())
            return renderBusy(request, reply, form);
        const auto user = m_users.create(form.email, hash);
        // Errors other than a taken address are logged and answered with a general text; only the
        // taken-address message is shown to the visitor as it is.
        if (!user && user.error() != UserRepository::AddressTaken) {
            qWarning().noquote() << "[Lumivale Server]" << user.error();
            return renderForm(
                request, reply, 500, QStringLiteral("Creating the account failed. Please try again."), form);
        }
        if (!user) {
            // A taken address counts as a failed attempt, so trying out which addresses have an
            // account runs into the same wait as guessing passwords.
            m_throttle.recordFailure(attempt);
            return renderForm(request, reply, 409, user.error(), form, {}, ErrorAt::Email);
        }
        completeSignIn(request, reply, *user, attempt, form);
    });
}

// Used when the pool takes no job and when hashing gives no result; both are worth another try,
// hence the Retry-After header.
void AuthPages::renderBusy(const HttpRequest &request, const ReplyPtr &reply, const SignInForm &form)
{
    renderForm(request, reply, 503, QStringLiteral("The server is busy. Please try again."), form,
        { qMakePair(QByteArray("Retry-After"), QByteArray::number(PasswordHashPool::RetryAfterSeconds)) });
}

// The shared end of signing in and creating an account; call it only once the password is verified
// or the account stored. It collects the cookies in headers and sends them with whichever reply
// follows.
void AuthPages::completeSignIn(const HttpRequest &request, const ReplyPtr &reply, const UserRow &user,
    const SignInAttempt &attempt, const SignInForm &form)
{
    const QString &state = form.state;
    const QString &returnTo = form.returnTo;
    HeaderPairs headers;
    // This browser's later attempts are judged by its own failures only.
    m_browser.rememberDevice(attempt.account, attempt.device, headers);
    // On failure the form is drawn without these headers, so the device cookie prepared above is
    // not sent either.
    if (!m_browser.signIn(user.id, headers))
        return renderForm(request, reply, 500, QStringLiteral("Signing in failed. Please try again."), form);
    // A browser bound for the dashboard leaves here, before a desktop token is issued, so none is
    // made that nobody will use. returnTo has already been through safeReturnPath in submit.
    if (!returnTo.isEmpty())
        return reply->redirect(returnTo, headers);

    // The link is escaped as a whole because it goes into two attributes: the & between token and
    // state has to be written as &amp; there.
    const QString link = escapeHtml(deepLink(m_tokens.issueFor(user), state));
    const QString body = QStringLiteral("<meta http-equiv=\"refresh\" content=\"0;url=%1\">"
                                        "<main class=\"auth-card\">%3<h1>You are signed in</h1>"
                                        "<p class=\"lead\">as %2</p>"
                                        "<p>Sending you back to the Lumivale app now. If it does not open, "
                                        "use the button.</p>"
                                        "<p><a class=\"button wide\" id=\"open-app\" href=\"%1\">Open "
                                        "Lumivale Desktop</a></p>"
                                        "<p class=\"next-step\"><a href=\"/dashboard\">Go to your dashboard "
                                        "instead</a></p></main>")
                             .arg(link, escapeHtml(user.email), markImage(64, QStringLiteral("mark")));
    reply->html(200, htmlPage(QStringLiteral("Signed in"), body, QStringLiteral("auth")), headers);
}

// A signed-in browser must send the token stored with its sign-in, so another site cannot sign it
// out. Without a current sign-in there is nothing to compare, and the cookie is simply cleared.
void AuthPages::signOut(const HttpRequest &request, const ReplyPtr &reply)
{
    const auto login = m_browser.current(request);
    if (login && !BrowserSessions::sameToken(login->csrfToken, formValue(request.formFields(), "csrf")))
        return reply->html(403,
            htmlPage(QStringLiteral("Refused"),
                QStringLiteral("<main class=\"auth-card\"><h1>Refused</h1><p class=\"alert\" role=\"alert\">"
                               "The form expired. Please try again.</p>"
                               "<p><a href=\"/dashboard\">Back to your dashboard</a></p></main>"),
                QStringLiteral("auth")));
    HeaderPairs headers;
    m_browser.signOut(request, headers);
    // The next sign-in from this page leads back to the dashboard rather than to the desktop app.
    reply->redirect(SignInPath + QStringLiteral("?return_to=/dashboard"), headers);
}

} // namespace lumivale::server
