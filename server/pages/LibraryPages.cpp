/*
 * Serves two parallel shelves of a signed-in user's account, resumes and documents: listing,
 * uploading, deleting, and either activating a resume or setting a document's category. Each shelf
 * has one page builder that lists the rows beside an upload form, and successful loads, failed
 * uploads and refused changes all end there with a different status and PageState. Work that
 * succeeds answers with a redirect to the list instead. After an upload that redirect carries the
 * new id in its query, and the list uses it to unfold the extracted text of that row. No request
 * data is kept in the object; it travels through the arguments.
 */
#include "server/pages/LibraryPages.h"

#include "server/http/HttpServer.h"
#include "server/pages/Html.h"
#include "server/pages/MultipartForm.h"
#include "server/pages/PortalFrame.h"
#include "server/portal/UploadedText.h"
#include "server/store/LibraryRepository.h"

#include <QUrl>

namespace lumivale::server {

namespace {

using Method = QHttpServerRequest::Method;

// The base path serves for the routes, the form actions and the redirects alike, so these stay in
// step when it changes.
const QString ResumesPath = QStringLiteral("/dashboard/resumes");
const QString DocumentsPath = QStringLiteral("/dashboard/documents");

// The file and fields of an upload form, or the message to show.
Result<LibraryUpload> readUpload(const HttpRequest &request)
{
    // Reading stops at the first step that fails, and the failure's message is what the user later
    // sees under the file input.
    const auto form = MultipartForm::parse(request.header("Content-Type"), request.body());
    if (!form)
        return Result<LibraryUpload>::failure(QStringLiteral("The upload could not be read."));
    const auto file = form->file("file");
    if (!file)
        return Result<LibraryUpload>::failure(QStringLiteral("Choose a file to upload."));
    // The resume form has no category input, and uploadResume() does not use the category of the
    // result. Title and category are passed on as sent.
    return LibraryUpload::readFile(form->field("title"), file->fileName, file->data, form->field("category"));
}

// Shared by both shelves; extraFields is finished HTML placed between the title and the file
// input, and is empty for resumes. The form must stay multipart/form-data, because readUpload()
// parses the body as such. The accept list and the size note only guide the person choosing a
// file: whatever is sent still reaches readUpload().
QString uploadForm(
    const QString &action, const QString &csrfToken, const QString &error, const QString &extraFields)
{
    // The file-error id named here must match the paragraph added below. Both depend on the same
    // test, so the input never points at a message that is not on the page.
    const QString invalid = error.isEmpty()
        ? QString()
        : QStringLiteral(" aria-invalid=\"true\" aria-describedby=\"file-error\"");
    return QStringLiteral(
        "<section class=\"card\" aria-labelledby=\"upload-title\"><h2 id=\"upload-title\">Upload</h2>"
        "<form method=\"post\" enctype=\"multipart/form-data\" action=\"%1\">%2"
        "<div class=\"field\"><label for=\"title\">Title <span class=\"hint\">(optional: the file name "
        "otherwise)</span></label><input id=\"title\" name=\"title\"></div>%3"
        "<div class=\"field\"><label for=\"file\">File</label>"
        "<input type=\"file\" id=\"file\" name=\"file\" accept=\".pdf,.docx,.txt,.md\" required%4>"
        "<span class=\"file-kinds\">PDF, Word (.docx), .txt or .md, up to 10 MiB.</span>%5</div>"
        "<button type=\"submit\" class=\"wide\">Upload</button></form></section>")
        .arg(action, csrfField(csrfToken), extraFields, invalid,
            error.isEmpty()
                ? QString()
                : QStringLiteral("<p class=\"field-error\" id=\"file-error\" role=\"alert\">%1</p>")
                      .arg(escapeHtml(error)));
}

// id goes into the attribute as it is, so callers pass the output of pathSegment(), while text is
// raw and escaped here. The count is taken before escaping, so an ampersand adds one and not the
// five characters of its entity.
QString extractedText(const QString &id, const QString &text, bool open)
{
    return QStringLiteral(
        "<details id=\"text-%1\"%2><summary>Text read from the file (%3 characters)</summary>"
        "<pre>%4</pre></details>")
        .arg(id, open ? QStringLiteral(" open") : QString(), QString::number(text.size()), escapeHtml(text));
}

// Takes the raw id, unlike extractedText(). An id of "a b" on the resumes path gives
// /dashboard/resumes?uploaded=a%20b, and the list handler decodes it back to "a b" before
// comparing it with the rows.
QString uploadedTarget(const QString &path, const QString &id)
{
    return path + QStringLiteral("?uploaded=") + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

} // namespace

void LibraryPages::registerRoutes(HttpServer &server)
{
    m_frame.route(server, Method::Get, ResumesPath, this, &LibraryPages::resumes);
    // The two routes that receive files ask for the upload body limit; the others keep the default
    // of route().
    m_frame.route(server, Method::Post, ResumesPath, this, &LibraryPages::uploadResume, BodyLimit::Upload);
    m_frame.route(server, Method::Post, ResumesPath + QStringLiteral("/<id>/activate"), this,
        &LibraryPages::activateResume);
    m_frame.route(server, Method::Post, ResumesPath + QStringLiteral("/<id>/delete"), this,
        &LibraryPages::removeResume);
    m_frame.route(server, Method::Get, DocumentsPath, this, &LibraryPages::documents);
    m_frame.route(
        server, Method::Post, DocumentsPath, this, &LibraryPages::uploadDocument, BodyLimit::Upload);
    m_frame.route(server, Method::Post, DocumentsPath + QStringLiteral("/<id>/category"), this,
        &LibraryPages::categorise);
    m_frame.route(server, Method::Post, DocumentsPath + QStringLiteral("/<id>/delete"), this,
        &LibraryPages::removeDocument);
}

void LibraryPages::resumes(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login)
{
    // The first PageState member is the error, the second the uploaded id. Without the query item
    // the id is empty, and the page opens as a plain list.
    resumesPage(reply, login, 200, { {}, request.query().queryItemValue("uploaded", QUrl::FullyDecoded) });
}

// Also called by the upload and change handlers, which pass their own status and an error to show
// in the upload form. The rows are read anew here, so a page that reports an error still lists
// what is stored.
void LibraryPages::resumesPage(
    const ReplyPtr &reply, const WebLogin &login, int status, const PageState &state)
{
    const auto rows = m_library.resumes(login.userId);
    QString items;
    // A failed read loops over an empty list, leaving items empty; the choice of list below tells
    // that case from an account without resumes.
    for (const ResumeRow &r : rows ? *rows : QList<ResumeRow>()) {
        const QString id = pathSegment(r.id);
        // The active resume shows a badge in place of the button. The hidden title in each
        // button's label tells a screen reader which row it belongs to, and it is escaped here
        // because postButton() takes its label as HTML.
        const QString active = r.isActive
            ? QStringLiteral("<span class=\"badge\">Active</span>")
            : postButton(ResumesPath + QStringLiteral("/%1/activate").arg(id), login.csrfToken,
                QStringLiteral("Make active <span class=\"visually-hidden\">%1</span>")
                    .arg(escapeHtml(r.title)));
        // All six values go in with one arg() call, so a title such as "Top 5%2" is printed as it
        // stands and cannot take the place of a later value. The uploaded id is compared with the
        // raw r.id, not with the encoded id used in the markup.
        items += QStringLiteral(
            "<li class=\"row\" id=\"resume-%1\"><div class=\"row-main\"><span class=\"row-title\">%2"
            "</span><div class=\"row-meta\"><span>%3</span></div></div>"
            "<div class=\"row-actions\">%4%5</div>%6</li>")
                     .arg(id, escapeHtml(r.title), escapeHtml(r.fileName), active,
                         postButton(ResumesPath + QStringLiteral("/%1/delete").arg(id), login.csrfToken,
                             QStringLiteral("Delete <span class=\"visually-hidden\">%1</span>")
                                 .arg(escapeHtml(r.title)),
                             QStringLiteral("danger small")),
                         extractedText(id, r.text, r.id == state.uploaded));
    }
    // The id comes from the address and may be stale or made up, so the notice appears only when
    // it matches a row just read for this user.
    const bool justUploaded = rows && std::any_of(rows->cbegin(), rows->cend(), [&](const ResumeRow &r) {
        return r.id == state.uploaded;
    });
    // The failed read must be tested first: items is empty then too, and the page would otherwise
    // claim that there is no resume yet.
    QString list = !rows ? alertHtml(QStringLiteral("The resumes could not be read. Please reload the page."))
        : items.isEmpty()
        ? QStringLiteral("<p class=\"empty\">No resume yet. Upload the one you apply with.</p>")
        : QStringLiteral("<ul class=\"rows\">%1</ul>").arg(items);
    // Runs after the list is complete, since it puts the notice in front of it.
    if (justUploaded)
        list = noticeHtml(
                   QStringLiteral("Check the text below: it is what the assistant reads. The active resume "
                                  "grounds answers in every session that names none."))
            + list;
    const QString body
        = QStringLiteral("<div class=\"grid two\"><section class=\"card\" aria-labelledby=\"list-title\">"
                         "<h2 id=\"list-title\">Your resumes</h2>%1</section>%2</div>")
              .arg(list, uploadForm(ResumesPath, login.csrfToken, state.error, {}));
    m_frame.page(reply, login, status, PortalSection::Resumes, QStringLiteral("Resumes"), body,
        QStringLiteral("The active resume grounds the answers you are given in a session."));
}

void LibraryPages::uploadResume(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login)
{
    const auto upload = readUpload(request);
    if (!upload)
        return resumesPage(reply, login, 400, { upload.error(), {} });
    // The row is sent with an empty id; the one used in the redirect is taken from the result.
    const auto id = m_library.addResume(
        login.userId, { {}, upload->title, upload->fileName, false, upload->text }, false);
    if (!id)
        return resumesPage(reply, login, 500, { QStringLiteral("The resume could not be stored."), {} });
    // Redirecting passes the new id through the address, where resumes() picks it up and shows the
    // extracted text opened for checking.
    reply->redirect(uploadedTarget(ResumesPath, *id));
}

void LibraryPages::activateResume(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login)
{
    // The library call runs first, as an argument, and changed() only turns its outcome into an
    // answer. Path parameter 0 is the id segment of the route.
    changed(
        reply, login, m_library.activateResume(login.userId, request.pathParams().value(0)), Shelf::Resumes);
}

void LibraryPages::removeResume(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login)
{
    changed(
        reply, login, m_library.removeResume(login.userId, request.pathParams().value(0)), Shelf::Resumes);
}

void LibraryPages::documents(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login)
{
    documentsPage(reply, login, 200, { {}, request.query().queryItemValue("uploaded", QUrl::FullyDecoded) });
}

// Follows the same steps as resumesPage(), with a category form in each row and a category input
// in the upload form.
void LibraryPages::documentsPage(
    const ReplyPtr &reply, const WebLogin &login, int status, const PageState &state)
{
    const auto rows = m_library.documents(login.userId);
    QString items;
    for (const DocumentRow &d : rows ? *rows : QList<DocumentRow>()) {
        const QString id = pathSegment(d.id);
        // Written out because postButton() has no room for a text input. The id is used three
        // times: in the action, and in the for and id attributes that tie the label to its own
        // row's input.
        const QString category = QStringLiteral(
            "<form class=\"category-form\" method=\"post\" action=\"%1/%2/category\">%3"
            "<span class=\"hint\" aria-hidden=\"true\">Category</span>"
            "<label class=\"visually-hidden\" for=\"category-%2\">Category of %4</label>"
            "<input id=\"category-%2\" name=\"category\" value=\"%5\" size=\"12\">"
            "<button type=\"submit\" class=\"secondary small\">Save category</button></form>")
                                     .arg(DocumentsPath, id, csrfField(login.csrfToken), escapeHtml(d.title),
                                         escapeHtml(d.category));
        items += QStringLiteral(
            "<li class=\"row\" id=\"document-%1\"><div class=\"row-main\"><span class=\"row-title\">%2"
            "</span><div class=\"row-meta\"><span>%3</span></div>"
            "</div>%4<div class=\"row-actions\">%5</div>%6</li>")
                     .arg(id, escapeHtml(d.title), escapeHtml(d.fileName), category,
                         postButton(DocumentsPath + QStringLiteral("/%1/delete").arg(id), login.csrfToken,
                             QStringLiteral("Delete <span class=\"visually-hidden\">%1</span>")
                                 .arg(escapeHtml(d.title)),
                             QStringLiteral("danger small")),
                         extractedText(id, d.text, d.id == state.uploaded));
    }
    QString list = !rows
        ? alertHtml(QStringLiteral("The documents could not be read. Please reload the page."))
        : items.isEmpty()
        ? QStringLiteral("<p class=\"empty\">No document yet. Add notes, a portfolio or a cover letter.</p>")
        : QStringLiteral("<ul class=\"rows\">%1</ul>").arg(items);
    // Checking rows first matters, as there is no list to search after a failed read.
    if (rows && std::any_of(rows->cbegin(), rows->cend(), [&](const DocumentRow &d) {
            return d.id == state.uploaded;
        }))
        list
            = noticeHtml(QStringLiteral("Check the text below: it is what the assistant reads when a session "
                                        "names this document."))
            + list;
    // The placeholder is only a hint and is not submitted, so a category left blank arrives empty.
    const QString categoryField
        = QStringLiteral("<div class=\"field\"><label for=\"category\">Category "
                         "<span class=\"hint\">(optional)</span></label>"
                         "<input id=\"category\" name=\"category\" placeholder=\"general\"></div>");
    const QString body
        = QStringLiteral("<div class=\"grid two\"><section class=\"card\" aria-labelledby=\"list-title\">"
                         "<h2 id=\"list-title\">Your documents</h2>%1</section>%2</div>")
              .arg(list, uploadForm(DocumentsPath, login.csrfToken, state.error, categoryField));
    m_frame.page(reply, login, status, PortalSection::Documents, QStringLiteral("Documents"), body,
        QStringLiteral("Reference material a session can draw on, besides your resume."));
}

void LibraryPages::uploadDocument(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login)
{
    const auto upload = readUpload(request);
    if (!upload)
        return documentsPage(reply, login, 400, { upload.error(), {} });
    // Unlike a resume, a document keeps the category that came with the upload.
    const auto id = m_library.addDocument(
        login.userId, { {}, upload->title, upload->fileName, upload->category, upload->text });
    if (!id)
        return documentsPage(reply, login, 500, { QStringLiteral("The document could not be stored."), {} });
    reply->redirect(uploadedTarget(DocumentsPath, *id));
}

void LibraryPages::categorise(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login)
{
    // Trimming comes before the empty check, so a category of blanks alone also becomes "general".
    QString category = formValue(request.formFields(), "category").trimmed();
    if (category.isEmpty())
        category = QStringLiteral("general");
    // Cuts the category to its first 64 QChars: 70 letters lose the last six, and shorter text is
    // unchanged.
    changed(reply, login,
        m_library.setDocumentCategory(login.userId, request.pathParams().value(0), category.left(64)),
        Shelf::Documents);
}

void LibraryPages::removeDocument(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login)
{
    changed(reply, login, m_library.removeDocument(login.userId, request.pathParams().value(0)),
        Shelf::Documents);
}

// Common ending of the activate, delete and category handlers; shelf picks both the page to return
// to and the wording.
void LibraryPages::changed(
    const ReplyPtr &reply, const WebLogin &login, const Result<bool> &done, Shelf shelf)
{
    const bool resumes = shelf == Shelf::Resumes;
    // done must be tested before it is dereferenced, as a failed result holds no value. Only a
    // success that holds true redirects.
    if (done && *done)
        return reply->redirect(resumes ? ResumesPath : DocumentsPath);
    // The message goes in as the page's error with no uploaded id, so the list is shown again with
    // every text folded.
    const PageState missing { resumes ? QStringLiteral("There is no such resume in your account.")
                                      : QStringLiteral("There is no such document in your account."),
        {} };
    if (resumes)
        return resumesPage(reply, login, 404, missing);
    documentsPage(reply, login, 404, missing);
}

} // namespace lumivale::server
