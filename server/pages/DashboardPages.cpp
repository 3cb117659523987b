#include "server/pages/DashboardPages.h"

#include "server/auth/TokenCheck.h"
#include "server/http/HttpServer.h"
#include "server/pages/Html.h"
#include "server/pages/PortalFrame.h"
#include "server/portal/SessionJson.h"
#include "server/portal/SessionMarkdown.h"
#include "server/store/LibraryRepository.h"
#include "server/store/SessionRepository.h"
#include "server/store/UserRepository.h"

#include <QJsonObject>
#include <QUrl>

namespace lumivale::server {

namespace {

using Method = QHttpServerRequest::Method;

// One entry of a menu: value is what the form sends, label what the reader sees. Both are plain
// text, which options() escapes.
struct Choice {
    QString value;
    QString label;
};

const QList<Choice> SessionTypes = { { QStringLiteral("interview"), QStringLiteral("Live interview") },
    { QStringLiteral("mock"), QStringLiteral("Practice (mock interview)") } };
const QList<Choice> Languages = { { QStringLiteral("English"), QStringLiteral("English") },
    { QStringLiteral("Spanish"), QStringLiteral("Spanish") },
    { QStringLiteral("French"), QStringLiteral("French") },
    { QStringLiteral("German"), QStringLiteral("German") } };
const QList<Choice> Models = { { QStringLiteral("gemini"), QStringLiteral("Gemini: fast, concise answers") },
    { QStringLiteral("chatgpt"), QStringLiteral("ChatGPT: fuller, detailed answers") } };

// The fields create() copies from the post. A field missing here would be neither stored nor shown
// again after an error. The two checkboxes are handled apart, because a browser sends nothing for
// an unticked box.
const QStringList TextFields = { QStringLiteral("session_type"), QStringLiteral("company_name"),
    QStringLiteral("role"), QStringLiteral("job_link"), QStringLiteral("job_description"),
    QStringLiteral("resume_id"), QStringLiteral("document_id"), QStringLiteral("language"),
    QStringLiteral("model"), QStringLiteral("ai_instructions") };

// When selected matches no value, no option is marked and the browser shows the first one. A blank
// form therefore starts with "Live interview", "English" and "Gemini", so the order of the lists
// above sets the defaults.
QString options(const QList<Choice> &choices, const QString &selected)
{
    QString html;
    for (const Choice &c : choices) {
        html += QStringLiteral("<option value=\"%1\"%2>%3</option>")
                    .arg(escapeHtml(c.value), c.value == selected ? QStringLiteral(" selected") : QString(),
                        escapeHtml(c.label));
    }
    return html;
}

// An empty status means there are no notes. A status not named here is shown as its own text on an
// amber badge, escaped because it comes from the stored row.
QString notesBadge(const SessionRecordRow &s)
{
    if (s.notesStatus == u"ready")
        return QStringLiteral("<span class=\"badge\">Notes ready</span>");
    if (s.notesStatus == u"failed")
        return QStringLiteral("<span class=\"badge rose\">Notes failed</span>");
    if (s.notesStatus.isEmpty())
        return QStringLiteral("<span class=\"badge grey\">No notes</span>");
    return QStringLiteral("<span class=\"badge amber\">Notes %1</span>").arg(escapeHtml(s.notesStatus));
}

// Only "mock" counts as practice; any other mode, an empty one included, is labelled an interview.
QString modeLabel(const SessionRecordRow &s)
{
    return s.mode == u"mock" ? QStringLiteral("Practice") : QStringLiteral("Interview");
}

} // namespace

void DashboardPages::registerRoutes(HttpServer &server)
{
    // Both paths show the same page. The sessions path also takes the POST of the creation form,
    // so an error page drawn there can be opened again as a plain GET.
    m_frame.route(server, Method::Get, QStringLiteral("/dashboard"), this, &DashboardPages::overview);
    m_frame.route(
        server, Method::Get, QStringLiteral("/dashboard/sessions"), this, &DashboardPages::overview);
    m_frame.route(server, Method::Post, QStringLiteral("/dashboard/sessions"), this, &DashboardPages::create);
    // The <id> part arrives in start() as the first path parameter.
    m_frame.route(
        server, Method::Post, QStringLiteral("/dashboard/sessions/<id>/start"), this, &DashboardPages::start);
}

void DashboardPages::overview(const HttpRequest &, const ReplyPtr &reply, const WebLogin &login)
{
    CreationForm blank;
    // Saving the transcript is ticked by default, while automatic answers are not. The default is
    // set only here: after a rejected post the submitted values are used, so a box the user has
    // cleared stays cleared.
    blank.values.insert(QStringLiteral("save_transcript"), QStringLiteral("on"));
    render(reply, login, 200, blank);
}

// Used for the plain page and for a rejected form; only the status and the contents of form
// differ.
void DashboardPages::render(
    const ReplyPtr &reply, const WebLogin &login, int status, const CreationForm &form)
{
    const QString body = QStringLiteral("<div class=\"grid two\"><div class=\"stack\">%1</div>%2</div>")
                             .arg(sessionLists(login), creationForm(login, form));
    m_frame.page(reply, login, status, PortalSection::Dashboard, QStringLiteral("Your sessions"), body,
        QStringLiteral("Start a session in the desktop app, or look back at one you have finished."));
}

// Goes through the rows once and sorts them into two lists, each keeping the order the repository
// gave. Text from the rows is escaped, and ids go through pathSegment because they become part of
// a URL.
QString DashboardPages::sessionLists(const WebLogin &login) const
{
    const auto rows = m_sessions.listForUser(login.userId);
    // A failed read must not look like an empty account, so a message takes the place of both
    // lists. The creation form beside them is still drawn.
    if (!rows)
        return alertHtml(QStringLiteral("The sessions could not be read. Please reload the page."));
    QString pending;
    QString completed;
    for (const SessionRecordRow &s : *rows) {
        const QString id = pathSegment(s.id);
        const QString title = QStringLiteral("<a class=\"row-title\" href=\"/dashboard/sessions/%1\">%2</a>")
                                  .arg(id, escapeHtml(s.title));
        if (s.isCompleted()) {
            completed += QStringLiteral("<li class=\"row\"><div class=\"row-main\">%1<div class=\"row-meta\">"
                                        "<span>%2</span><span>%3</span><span>%4</span></div></div>"
                                        "<div class=\"row-actions\">%5</div></li>")
                             .arg(title,
                                 escapeHtml(dateText(s.completedAt.isEmpty() ? s.createdAt : s.completedAt)),
                                 escapeHtml(durationText(s.durationSeconds)), escapeHtml(modeLabel(s)),
                                 notesBadge(s));
        } else {
            // Starting is a button that posts, not a link, because it issues a token; it carries
            // the form token of this sign-in. The hidden title inside the label lets a screen
            // reader tell the otherwise equal "Start Session" buttons apart.
            pending
                += QStringLiteral("<li class=\"row\"><div class=\"row-main\">%1<div class=\"row-meta\">"
                                  "<span>%2 · %3</span><span>Created %4</span><span>%5</span></div></div>"
                                  "<div class=\"row-actions\">%6</div></li>")
                       .arg(title, escapeHtml(s.companyName), escapeHtml(s.role),
                           escapeHtml(dateText(s.createdAt)), escapeHtml(modeLabel(s)),
                           postButton(QStringLiteral("/dashboard/sessions/%1/start").arg(id), login.csrfToken,
                               QStringLiteral("Start Session <span class=\"visually-hidden\">%1</span>")
                                   .arg(escapeHtml(s.title)),
                               QStringLiteral("small")));
        }
    }
    // Both arguments are HTML and go in unescaped: items is built above from escaped parts, and
    // the texts for an empty list are fixed.
    auto list = [](const QString &items, const QString &empty) {
        return items.isEmpty() ? QStringLiteral("<p class=\"empty\">%1</p>").arg(empty)
                               : QStringLiteral("<ul class=\"rows\">%1</ul>").arg(items);
    };
    return QStringLiteral(
        "<section class=\"card\" aria-labelledby=\"pending-title\"><h2 id=\"pending-title\">"
        "Ready to start</h2>%1</section>"
        "<section class=\"card\" aria-labelledby=\"completed-title\"><h2 id=\"completed-title\">"
        "Completed</h2>%2</section>")
        .arg(list(pending, QStringLiteral("No session is waiting. Create one with the form.")),
            list(completed, QStringLiteral("Sessions you finish appear here with their notes.")));
}

// Builds the form from the values and errors in form, both keyed by field name. The same name
// serves as the element's id, its name in the post and the stem of its error id, so renaming a
// field means changing it in create() too.
QString DashboardPages::creationForm(const WebLogin &login, const CreationForm &form) const
{
    const auto value = [&](const QString &name) { return escapeHtml(form.values.value(name)); };
    // Refers to the id that errorLine writes. Both test the same key, so the reference and the
    // paragraph it points to appear together.
    const auto invalid = [&](const QString &name) {
        return form.errors.contains(name)
            ? QStringLiteral(" aria-invalid=\"true\" aria-describedby=\"%1-error\"").arg(name)
            : QString();
    };
    const auto errorLine = [&](const QString &name) {
        return form.errors.contains(name) ? QStringLiteral("<p class=\"field-error\" id=\"%1-error\">%2</p>")
                                                .arg(name, escapeHtml(form.errors.value(name)))
                                          : QString();
    };
    // A box counts as ticked when its value is not empty; create() and overview store "on" for
    // that.
    const auto checked = [&](const QString &name) {
        return form.values.value(name).isEmpty() ? QString() : QStringLiteral(" checked");
    };

    // "None" has an empty value, so it is the one selected on a blank form, and create() turns it
    // into null.
    QList<Choice> resumes = { { QString(), QStringLiteral("None") } };
    const auto resumeRows = m_library.resumes(login.userId);
    // If the resumes cannot be read, the menu offers only "None" and a session can still be
    // created. "(active)" is added to the label alone; the active resume is not selected in
    // advance.
    for (const ResumeRow &r : resumeRows ? *resumeRows : QList<ResumeRow>())
        resumes.append({ r.id, r.isActive ? r.title + QStringLiteral(" (active)") : r.title });
    QList<Choice> documents = { { QString(), QStringLiteral("None") } };
    const auto documentRows = m_library.documents(login.userId);
    for (const DocumentRow &d : documentRows ? *documentRows : QList<DocumentRow>())
        documents.append({ d.id, d.title });

    // novalidate keeps the browser from stopping an incomplete form, so it reaches create(), whose
    // messages are then shown beside the fields.
    QString html = QStringLiteral("<section class=\"card\" aria-labelledby=\"create-title\">"
                                  "<h2 id=\"create-title\">Create a session</h2>")
        + alertHtml(form.error)
        + QStringLiteral("<form method=\"post\" action=\"/dashboard/sessions\" novalidate>")
        + csrfField(login.csrfToken);
    html += QStringLiteral("<div class=\"field\"><label for=\"session_type\">Session type</label>"
                           "<select id=\"session_type\" name=\"session_type\">%1</select></div>")
                .arg(options(SessionTypes, form.values.value(QStringLiteral("session_type"))));
    // A required one-line field (an <input>) or several lines (a <textarea>),
    // with its error beside it.
    const auto required = [&](const QString &name, const QString &label, const QString &placeholder,
                              bool lines) {
        // Both templates take the same four values in the same places, so one arg() call fills
        // either. The text typed so far goes into the value attribute of an input but between the
        // tags of a textarea.
        const QString control = lines
            ? QStringLiteral(
                "<textarea id=\"%1\" name=\"%1\" rows=\"5\" required placeholder=\"%2\"%3>%4</textarea>")
            : QStringLiteral("<input id=\"%1\" name=\"%1\" required placeholder=\"%2\"%3 value=\"%4\">");
        // The control is filled first and then inserted as a finished piece. Each arg() call makes
        // a single pass over its own template, so a company name such as "50%1" comes back
        // unchanged.
        return QStringLiteral("<div class=\"field\"><label for=\"%1\">%2</label>%3%4</div>")
            .arg(name, label, control.arg(name, placeholder, invalid(name), value(name)), errorLine(name));
    };
    // The three fields drawn with required() are the ones create() checks by hand; a further one
    // needs its test there as well, since the required attribute alone stops nothing.
    html += required(QStringLiteral("company_name"), QStringLiteral("Company name"),
        QStringLiteral("e.g. Google, Stripe, Microsoft"), false);
    html += required(QStringLiteral("role"), QStringLiteral("Target role / position"),
        QStringLiteral("e.g. Frontend Developer"), false);
    html += required(QStringLiteral("job_description"), QStringLiteral("Job description / requirements"),
        QStringLiteral("Paste key responsibilities or requirements..."), true);
    html += QStringLiteral(
        "<div class=\"field\"><label for=\"job_link\">Job link <span class=\"hint\">(optional)"
        "</span></label><input type=\"url\" id=\"job_link\" name=\"job_link\" value=\"%1\" "
        "placeholder=\"https://careers.example.com/jobs/senior-engineer\"></div>")
                .arg(value(QStringLiteral("job_link")));
    // Two menus side by side; a label is HTML.
    const auto menus
        = [&](const QString &first, const QString &firstLabel, const QList<Choice> &firstChoices,
              const QString &second, const QString &secondLabel, const QList<Choice> &secondChoices) {
              // One template serves both menus. The labels go in as they are because one contains
              // a span, whereas the choices are escaped by options().
              const QString menu = QStringLiteral("<div class=\"field\"><label for=\"%1\">%2</label>"
                                                  "<select id=\"%1\" name=\"%1\">%3</select></div>");
              return QStringLiteral("<div class=\"fields-two\">%1%2</div>")
                  .arg(menu.arg(first, firstLabel, options(firstChoices, form.values.value(first))),
                      menu.arg(second, secondLabel, options(secondChoices, form.values.value(second))));
          };
    html += menus(QStringLiteral("resume_id"), QStringLiteral("Resume"), resumes,
        QStringLiteral("document_id"), QStringLiteral("Document"), documents);
    html += menus(QStringLiteral("language"),
        QStringLiteral("Language <span class=\"hint\">(audio recognition)</span>"), Languages,
        QStringLiteral("model"), QStringLiteral("AI model"), Models);
    html += QStringLiteral(
        "<div class=\"field\"><label for=\"ai_instructions\">Custom AI instructions "
        "<span class=\"hint\">(optional)</span></label><textarea id=\"ai_instructions\" "
        "name=\"ai_instructions\" rows=\"3\" placeholder=\"e.g. Focus on concise 3-bullet STAR "
        "answers.\">%1</textarea></div>")
                .arg(value(QStringLiteral("ai_instructions")));
    // The boxes have no value attribute, so a ticked one is sent as "on" and an unticked one is
    // missing from the post.
    html += QStringLiteral("<label class=\"check\"><input type=\"checkbox\" name=\"auto_generate\"%1>"
                           "<span>Answer detected questions automatically</span></label>"
                           "<label class=\"check\"><input type=\"checkbox\" name=\"save_transcript\"%2>"
                           "<span>Save the transcript for review</span></label>"
                           "<button type=\"submit\" class=\"wide\">Create session</button></form></section>")
                .arg(checked(QStringLiteral("auto_generate")), checked(QStringLiteral("save_transcript")));
    return html;
}

// Keeps two copies of the input: form holds the text as typed, to show it again after an error,
// and body holds the trimmed JSON from which the draft is made. The tests run from the form's own
// fields through the draft to ownership, and nothing is stored until all have passed.
void DashboardPages::create(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login)
{
    const QUrlQuery fields = request.formFields();
    CreationForm form;
    QJsonObject body;
    for (const QString &name : TextFields) {
        const QString v = formValue(fields, name);
        form.values.insert(name, v);
        // An empty choice becomes null, so "None" is not mistaken for an id. An empty session_type
        // is left out of the JSON altogether, while other empty texts go in as empty strings.
        if (name == u"resume_id" || name == u"document_id")
            body.insert(name, v.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(v));
        else if (!v.isEmpty() || name != u"session_type")
            body.insert(name, v.trimmed());
    }
    for (const QString &name : { QStringLiteral("auto_generate"), QStringLiteral("save_transcript") }) {
        // A missing box reads as an empty string and becomes false, so both switches are always
        // stated in the JSON.
        const bool on = !formValue(fields, name).isEmpty();
        form.values.insert(name, on ? QStringLiteral("on") : QString());
        body.insert(name, on);
    }
    // Tests the trimmed copy, so a name made only of spaces counts as missing.
    if (body.value("company_name").toString().isEmpty())
        form.errors.insert(QStringLiteral("company_name"), QStringLiteral("Enter the company's name."));
    if (body.value("role").toString().isEmpty())
        form.errors.insert(
            QStringLiteral("role"), QStringLiteral("Enter the role you are interviewing for."));
    // Also measured after trimming: "  abcd  " has four characters left and is refused, "abcde" is
    // accepted.
    if (body.value("job_description").toString().size() < 5)
        form.errors.insert(
            QStringLiteral("job_description"), QStringLiteral("Describe the job in at least 5 characters."));
    // Checked only after all the field tests, so that one reply shows each of their errors at
    // once.
    if (!form.errors.isEmpty())
        return render(reply, login, 400, form);

    // The conversion can refuse values that the tests above let through. Its message belongs to no
    // single field and is therefore shown for the whole form.
    const auto draft = sessionDraftFromJson(body);
    if (!draft) {
        form.error = draft.error();
        return render(reply, login, 400, form);
    }
    // The ids come from the post and need not be ones the menus offered, so each is looked up
    // under this user before it is stored with the session. An id that was not given is skipped.
    if ((draft->resumeId && !m_library.ownsResume(login.userId, *draft->resumeId))
        || (draft->documentId && !m_library.ownsDocument(login.userId, *draft->documentId))) {
        form.error = QStringLiteral("Pick one of your own resumes and documents.");
        return render(reply, login, 400, form);
    }
    const auto id = m_sessions.create(login.userId, *draft);
    if (!id) {
        // The cause goes to the log only; the user gets a general message and keeps everything
        // typed.
        qWarning().noquote() << "[Lumivale Server]" << id.error();
        form.error = QStringLiteral("The session could not be stored. Please try again.");
        return render(reply, login, 500, form);
    }
    // Redirecting after the post means that reloading the page fetches the dashboard instead of
    // creating the session a second time.
    reply->redirect(QStringLiteral("/dashboard"));
}

// Hands the session to the desktop app by redirecting to its link. It does not change the session,
// so until that is completed, pressing the button again simply gives a new link with another
// token.
void DashboardPages::start(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login)
{
    // The lookup includes the user id, so the id of someone else's session gives the same 404 as
    // one that does not exist.
    const auto session = m_sessions.findOwned(login.userId, request.pathParams().value(0));
    const auto user = m_users.findById(login.userId);
    // Has to come before the lines below, which dereference both results.
    if (!session || !user)
        return m_frame.page(reply, login, 404, PortalSection::Dashboard, QStringLiteral("Session not found"),
            QStringLiteral("<p class=\"empty\">There is no such session in your account.</p>"));
    // The list offers no start button for a completed session, but a page opened earlier may still
    // show one; it is answered with 409 and a way to the review.
    if (session->isCompleted())
        return m_frame.page(reply, login, 409, PortalSection::Dashboard, QStringLiteral("Session completed"),
            QStringLiteral(
                "<p class=\"empty\">This session has ended. <a href=\"/dashboard/sessions/%1\">Review "
                "it</a> or create a new one.</p>")
                .arg(pathSegment(session->id)));
    // The token is made now, for this press only, and travels in the
    // redirect to the desktop app: never in a page a browser keeps.
    const QString link = QStringLiteral("lumivale://start-session?token=%1&session_id=%2")
                             .arg(QString::fromLatin1(QUrl::toPercentEncoding(m_tokens.issueFor(*user))),
                                 QString::fromLatin1(QUrl::toPercentEncoding(session->id)));
    // The address holds the token, so the header tells the browser to send no referrer. Token and
    // id are percent-encoded to keep the two parameters apart.
    reply->redirect(link, { { "Referrer-Policy", "no-referrer" } });
}

} // namespace lumivale::server
