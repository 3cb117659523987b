#include "server/pages/DashboardPages.h"

#include "server/http/HttpServer.h"
#include "server/pages/BrowserSessions.h"
#include "server/pages/Html.h"
#include "server/pages/MultipartForm.h"
#include "server/portal/UploadedText.h"
#include "server/store/LibraryRepository.h"
#include "server/store/SessionRepository.h"
#include "server/store/UserRepository.h"

#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

namespace lumivale::server {

namespace {

using Method = QHttpServerRequest::Method;

QString formToken(const HttpRequest &request)
{
    if (request.header("Content-Type").toLower().startsWith("multipart/form-data")) {
        const auto form = MultipartForm::parse(request.header("Content-Type"), request.body());
        return form ? form->field("csrf") : QString();
    }
    return formValue(request.formFields(), "csrf");
}

QString pre(const QString &text, const QString &whenEmpty)
{
    return text.trimmed().isEmpty() ? QStringLiteral("<p><em>%1</em></p>").arg(escapeHtml(whenEmpty))
                                    : QStringLiteral("<pre>%1</pre>").arg(escapeHtml(text));
}

// The file and fields of an upload form, or the message to show.
Result<LibraryUpload> readUpload(const HttpRequest &request)
{
    const auto form = MultipartForm::parse(request.header("Content-Type"), request.body());
    if (!form)
        return Result<LibraryUpload>::failure(QStringLiteral("The upload could not be read."));
    const auto file = form->file("file");
    if (!file)
        return Result<LibraryUpload>::failure(QStringLiteral("Choose a text file to upload."));
    return LibraryUpload::read(form->field("title"), file->fileName, file->data, form->field("category"));
}

const QString UploadForm
    = QStringLiteral("<h2>Upload</h2><form method=\"post\" enctype=\"multipart/form-data\" action=\"%1\">%2"
                     "<label>Title <input name=\"title\"></label>%3"
                     "<label>Text file (.txt, .md) <input type=\"file\" name=\"file\" "
                     "accept=\".txt,.md,text/plain\" required></label>"
                     "<button type=\"submit\">Upload</button></form>");

} // namespace

void DashboardPages::registerRoutes(HttpServer &server)
{
    auto bind = [this](PageHandler handler) {
        return [this, handler](
                   const HttpRequest &request, const ReplyPtr &reply) { signedIn(request, reply, handler); };
    };
    server.route(Method::Get, "/dashboard", bind(&DashboardPages::overview));
    server.route(Method::Get, "/dashboard/sessions", bind(&DashboardPages::sessionList));
    server.route(Method::Get, "/dashboard/sessions/<id>", bind(&DashboardPages::sessionDetail));
    server.route(Method::Get, "/dashboard/resumes", bind(&DashboardPages::resumes));
    server.route(Method::Post, "/dashboard/resumes", bind(&DashboardPages::uploadResume), BodyLimit::Upload);
    server.route(Method::Post, "/dashboard/resumes/<id>/activate", bind(&DashboardPages::activateResume));
    server.route(Method::Get, "/dashboard/documents", bind(&DashboardPages::documents));
    server.route(
        Method::Post, "/dashboard/documents", bind(&DashboardPages::uploadDocument), BodyLimit::Upload);
}

void DashboardPages::signedIn(const HttpRequest &request, const ReplyPtr &reply, PageHandler handler)
{
    const auto login = m_browser.current(request);
    if (!login) {
        if (request.method() != Method::Get)
            return reply->html(403,
                htmlPage(QStringLiteral("Signed out"),
                    QStringLiteral("<p class=\"error\">Please sign in again.</p>")));
        return reply->redirect(QStringLiteral("/auth/desktop-auth?return_to=")
            + QString::fromLatin1(QUrl::toPercentEncoding(request.path(), "/")));
    }
    if (request.method() != Method::Get && !BrowserSessions::sameToken(login->csrfToken, formToken(request)))
        return reply->html(403,
            htmlPage(QStringLiteral("Refused"),
                QStringLiteral("<p class=\"error\">This form was not sent from your "
                               "dashboard. Please try again from the page itself.</p>")));
    (this->*handler)(request, reply, *login);
}

void DashboardPages::page(
    const ReplyPtr &reply, const WebLogin &login, int status, const QString &title, const QString &body)
{
    const auto user = m_users.findById(login.userId);
    const QString nav = QStringLiteral(
        "<nav><a href=\"/dashboard\">Dashboard</a><a href=\"/dashboard/sessions\">Sessions</a>"
        "<a href=\"/dashboard/resumes\">Resumes</a><a href=\"/dashboard/documents\">Documents</a>"
        "<span>%1</span> <form class=\"inline\" method=\"post\" action=\"/auth/sign-out\">%2"
        "<button type=\"submit\">Sign out</button></form></nav>")
                            .arg(escapeHtml(user ? user->email : QString()), csrfField(login.csrfToken));
    reply->html(status, htmlPage(title, nav + QStringLiteral("<h1>%1</h1>").arg(escapeHtml(title)) + body));
}

void DashboardPages::overview(const HttpRequest &, const ReplyPtr &reply, const WebLogin &login)
{
    const auto sessions = m_sessions.listForUser(login.userId);
    const auto resumes = m_library.resumes(login.userId);
    const auto documents = m_library.documents(login.userId);
    const QString body = QStringLiteral("<ul><li><a href=\"/dashboard/sessions\">%1 sessions</a></li>"
                                        "<li><a href=\"/dashboard/resumes\">%2 resumes</a></li>"
                                        "<li><a href=\"/dashboard/documents\">%3 documents</a></li></ul>")
                             .arg(sessions ? sessions->size() : 0)
                             .arg(resumes ? resumes->size() : 0)
                             .arg(documents ? documents->size() : 0);
    page(reply, login, 200, QStringLiteral("Dashboard"), body);
}

void DashboardPages::sessionList(const HttpRequest &, const ReplyPtr &reply, const WebLogin &login)
{
    const auto rows = m_sessions.listForUser(login.userId);
    if (!rows)
        return page(reply, login, 500, QStringLiteral("Sessions"),
            QStringLiteral("<p class=\"error\">The sessions could not be read.</p>"));
    QString body = QStringLiteral("<table><tr><th>Title</th><th>Company</th><th>Role</th><th>Status</th>"
                                  "<th>Created</th></tr>");
    for (const SessionRecordRow &s : *rows) {
        body += QStringLiteral("<tr><td><a href=\"/dashboard/sessions/%1\">%2</a></td><td>%3</td><td>%4</td>"
                               "<td>%5</td><td>%6</td></tr>")
                    .arg(escapeHtml(QString::fromLatin1(QUrl::toPercentEncoding(s.id))), escapeHtml(s.title),
                        escapeHtml(s.companyName), escapeHtml(s.role), escapeHtml(s.status),
                        escapeHtml(s.createdAt));
    }
    body += QStringLiteral("</table>");
    if (rows->isEmpty())
        body = QStringLiteral("<p>No sessions yet. Create one in Lumivale Desktop.</p>");
    page(reply, login, 200, QStringLiteral("Sessions"), body);
}

void DashboardPages::sessionDetail(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login)
{
    const auto s = m_sessions.findOwned(login.userId, request.pathParams().value(0));
    if (!s)
        return page(reply, login, 404, QStringLiteral("Session not found"),
            QStringLiteral("<p>There is no such session in your account.</p>"));
    QString body
        = QStringLiteral("<p>%1 · %2 · %3 · %4 s</p><h2>Job description</h2>%5")
              .arg(escapeHtml(s->companyName), escapeHtml(s->role), escapeHtml(s->status),
                  QString::number(s->durationSeconds), pre(s->jobDescription, QStringLiteral("None.")));
    body += QStringLiteral("<h2>Transcript</h2>")
        + pre(s->transcript, QStringLiteral("No transcript was saved."));
    body += QStringLiteral("<h2>Suggestions</h2>");
    if (s->aiSuggestions.isEmpty())
        body += QStringLiteral("<p><em>None.</em></p>");
    for (const QJsonValue &value : s->aiSuggestions) {
        const QJsonObject entry = value.toObject();
        body += QStringLiteral("<h3>%1 <small>%2</small></h3>%3")
                    .arg(escapeHtml(entry.value("question").toString()),
                        escapeHtml(entry.value("source").toString()),
                        pre(entry.value("answer").toString(), QStringLiteral("No answer.")));
    }
    body += QStringLiteral("<h2>Notes</h2>");
    if (s->notesStatus == QLatin1String("ready"))
        body += pre(s->notes, QStringLiteral("Empty."));
    else if (s->notesStatus.isEmpty())
        body += QStringLiteral("<p><em>No notes were requested.</em></p>");
    else
        body += QStringLiteral("<p><em>Notes %1.</em> %2</p>")
                    .arg(escapeHtml(s->notesStatus), escapeHtml(s->notesError));
    page(reply, login, 200, s->title, body);
}

void DashboardPages::resumes(const HttpRequest &, const ReplyPtr &reply, const WebLogin &login)
{
    resumesPage(reply, login, 200, {});
}

void DashboardPages::resumesPage(
    const ReplyPtr &reply, const WebLogin &login, int status, const QString &error)
{
    const auto rows = m_library.resumes(login.userId);
    QString body
        = error.isEmpty() ? QString() : QStringLiteral("<p class=\"error\">%1</p>").arg(escapeHtml(error));
    body += QStringLiteral("<table><tr><th>Title</th><th>File</th><th>Active</th></tr>");
    for (const ResumeRow &r : rows ? *rows : QList<ResumeRow>()) {
        const QString active = r.isActive
            ? QStringLiteral("yes")
            : QStringLiteral(
                "<form class=\"inline\" method=\"post\" action=\"/dashboard/resumes/%1/activate\">%2"
                "<button type=\"submit\">Make active</button></form>")
                  .arg(escapeHtml(QString::fromLatin1(QUrl::toPercentEncoding(r.id))),
                      csrfField(login.csrfToken));
        body += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td></tr>")
                    .arg(escapeHtml(r.title), escapeHtml(r.fileName), active);
    }
    body += QStringLiteral("</table>")
        + UploadForm.arg("/dashboard/resumes", csrfField(login.csrfToken), QString());
    page(reply, login, status, QStringLiteral("Resumes"), body);
}

void DashboardPages::uploadResume(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login)
{
    const auto upload = readUpload(request);
    if (!upload)
        return resumesPage(reply, login, 400, upload.error());
    if (!m_library.addResume(
            login.userId, { {}, upload->title, upload->fileName, false, upload->text }, false))
        return resumesPage(reply, login, 500, QStringLiteral("The resume could not be stored."));
    reply->redirect(QStringLiteral("/dashboard/resumes"));
}

void DashboardPages::activateResume(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login)
{
    const auto done = m_library.activateResume(login.userId, request.pathParams().value(0));
    if (!done || !*done)
        return resumesPage(reply, login, 404, QStringLiteral("There is no such resume in your account."));
    reply->redirect(QStringLiteral("/dashboard/resumes"));
}

void DashboardPages::documents(const HttpRequest &, const ReplyPtr &reply, const WebLogin &login)
{
    documentsPage(reply, login, 200, {});
}

void DashboardPages::documentsPage(
    const ReplyPtr &reply, const WebLogin &login, int status, const QString &error)
{
    const auto rows = m_library.documents(login.userId);
    QString body
        = error.isEmpty() ? QString() : QStringLiteral("<p class=\"error\">%1</p>").arg(escapeHtml(error));
    body += QStringLiteral("<table><tr><th>Title</th><th>File</th><th>Category</th></tr>");
    for (const DocumentRow &d : rows ? *rows : QList<DocumentRow>()) {
        body += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td></tr>")
                    .arg(escapeHtml(d.title), escapeHtml(d.fileName), escapeHtml(d.category));
    }
    body += QStringLiteral("</table>")
        + UploadForm.arg("/dashboard/documents", csrfField(login.csrfToken),
            QStringLiteral("<label>Category <input name=\"category\" placeholder=\"general\"></label>"));
    page(reply, login, status, QStringLiteral("Documents"), body);
}

void DashboardPages::uploadDocument(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login)
{
    const auto upload = readUpload(request);
    if (!upload)
        return documentsPage(reply, login, 400, upload.error());
    if (!m_library.addDocument(
            login.userId, { {}, upload->title, upload->fileName, upload->category, upload->text }))
        return documentsPage(reply, login, 500, QStringLiteral("The document could not be stored."));
    reply->redirect(QStringLiteral("/dashboard/documents"));
}

} // namespace lumivale::server
