/*
 * Shows one recorded session and carries out the actions on it. Each handler takes the session id
 * from the path and passes it to the repository together with the signed-in user's id; a miss ends
 * in notFound. review builds its page from the helpers above it, which turn the stored transcript,
 * suggestions and notes into HTML. The forms on that page post back to generateNotes and remove,
 * which answer with a redirect when they succeed.
 */
#include "server/pages/SessionPages.h"

#include "formatting/AnswerFormatter.h"
#include "formatting/AnswerHtml.h"
#include "server/http/HttpServer.h"
#include "server/pages/Html.h"
#include "server/pages/PortalFrame.h"
#include "server/portal/NotesGenerator.h"
#include "server/portal/SessionMarkdown.h"
#include "server/portal/TranscriptLines.h"
#include "server/store/SessionRepository.h"

#include <QJsonObject>

namespace lumivale::server {

namespace {

using Method = QHttpServerRequest::Method;

// Gives the CSS class of a turn. The switch has no default, so the compiler can point out a
// speaker kind added later; Other and Unknown share the last return.
QString speakerClass(TranscriptLine::Speaker speaker)
{
    switch (speaker) {
    case TranscriptLine::Speaker::You:
        return QStringLiteral("you");
    case TranscriptLine::Speaker::Interviewer:
        return QStringLiteral("interviewer");
    case TranscriptLine::Speaker::Screen:
        return QStringLiteral("screen");
    case TranscriptLine::Speaker::Other:
    case TranscriptLine::Speaker::Unknown:
        break;
    }
    return QStringLiteral("other");
}

QString transcriptHtml(const QString &transcript)
{
    const QList<TranscriptLine> lines = transcriptLines(transcript);
    if (lines.isEmpty())
        return QStringLiteral("<p class=\"empty\">No transcript was saved.</p>");
    QString html = QStringLiteral("<ol class=\"transcript\">");
    for (const TranscriptLine &line : lines) {
        // Name and time are joined only when both are there: "Ana" and "00:12" give "Ana · 00:12",
        // a time alone gives "00:12", and with neither the span is left out below.
        QString speaker = escapeHtml(line.speakerName);
        if (!line.time.isEmpty())
            speaker += (speaker.isEmpty() ? QString() : QStringLiteral(" · ")) + escapeHtml(line.time);
        html += QStringLiteral("<li class=\"turn %1\">%2%3</li>")
                    .arg(speakerClass(line.speaker),
                        speaker.isEmpty() ? QString()
                                          : QStringLiteral("<span class=\"speaker\">%1</span>").arg(speaker),
                        escapeHtml(line.text));
    }
    return html + QStringLiteral("</ol>");
}

// Where the suggestion came from and, when the HUD timed it, how long it took to start.
QString sourceLine(const QJsonObject &entry)
{
    const QString source = entry.value("source").toString();
    const QString latency = entry.value("latency").toString();
    // Returns plain text, which suggestionsHtml escapes; storiesLine below returns finished HTML
    // and must not be escaped again.
    if (latency.isEmpty())
        return source;
    return source.isEmpty() ? latency : source + QStringLiteral(" · ") + latency;
}

// The stories an answer drew on, named as the answer panel names them.
QString storiesLine(const QJsonObject &entry)
{
    QStringList links;
    for (const QJsonValue &story : entry.value("stories").toArray()) {
        const QJsonObject s = story.toObject();
        // The fragment uses the "story-" prefix that storyItem in StoryPages.cpp gives its rows,
        // so the link opens the stories page at that story. The two have to change together.
        links.append(QStringLiteral("<a href=\"/dashboard/stories#story-%1\">%2</a>")
                         .arg(escapeHtml(s.value("id").toString()), escapeHtml(s.value("title").toString())));
    }
    // Without stories the whole paragraph goes, so the caller can append the result in any case.
    if (links.isEmpty())
        return {};
    return QStringLiteral("<p class=\"suggestion-stories\">%1 %2</p>")
        .arg(links.size() == 1 ? QStringLiteral("From your story:") : QStringLiteral("From your stories:"),
            links.join(QStringLiteral(", ")));
}

QString suggestionsHtml(const QJsonArray &suggestions)
{
    if (suggestions.isEmpty())
        return QStringLiteral("<p class=\"empty\">No suggestions were given in this session.</p>");
    QString html;
    for (const QJsonValue &value : suggestions) {
        // Qt's JSON getters return empty values for a missing key or a wrong type. An entry that
        // is not an object therefore still gives an article, with a blank question and "No
        // answer."
        const QJsonObject entry = value.toObject();
        const QString answer = entry.value("answer").toString();
        // Question and source are plain text and are escaped here. The answer passes through the
        // formatter and arrives as HTML, so it goes in as it is. All values are filled in by one
        // arg call, so a "%3" inside a question is not taken for a placeholder.
        html += QStringLiteral("<article class=\"suggestion\"><h3 class=\"suggestion-question\">%1</h3>"
                               "<p class=\"suggestion-source\">%2</p>%3%4</article>")
                    .arg(escapeHtml(entry.value("question").toString()), escapeHtml(sourceLine(entry)),
                        answer.trimmed().isEmpty()
                            ? QStringLiteral("<p class=\"muted\">No answer.</p>")
                            : formatting::answerHtml(formatting::AnswerFormatter::format(answer)),
                        storiesLine(entry));
    }
    return html;
}

// Text of nothing but spaces or line breaks counts as empty. Otherwise the untrimmed text is shown
// in a pre element, which keeps its line breaks and indentation.
QString preOr(const QString &text, const QString &whenEmpty)
{
    return text.trimmed().isEmpty() ? QStringLiteral("<p class=\"empty\">%1</p>").arg(escapeHtml(whenEmpty))
                                    : QStringLiteral("<pre>%1</pre>").arg(escapeHtml(text));
}

} // namespace

// Reading and exporting are GET routes. Asking for notes and deleting change something, so they
// are POST routes, for which PortalFrame::route also demands the form's token.
void SessionPages::registerRoutes(HttpServer &server)
{
    m_frame.route(
        server, Method::Get, QStringLiteral("/dashboard/sessions/<id>"), this, &SessionPages::review);
    m_frame.route(server, Method::Get, QStringLiteral("/dashboard/sessions/<id>/export"), this,
        &SessionPages::exportMarkdown);
    m_frame.route(server, Method::Post, QStringLiteral("/dashboard/sessions/<id>/notes"), this,
        &SessionPages::generateNotes);
    m_frame.route(
        server, Method::Post, QStringLiteral("/dashboard/sessions/<id>/delete"), this, &SessionPages::remove);
}

void SessionPages::notFound(const ReplyPtr &reply, const WebLogin &login)
{
    m_frame.page(reply, login, 404, PortalSection::Dashboard, QStringLiteral("Session not found"),
        QStringLiteral("<p class=\"empty\">There is no such session in your account. "
                       "<a href=\"/dashboard\">Back to your sessions</a></p>"));
}

// Picks a badge and a content block by notesStatus: "ready" shows the notes, an empty status says
// that none were requested, and anything else shows the status itself with the stored error, if
// there is one. The button is added in each case, so notes can be requested whatever came before.
QString SessionPages::notesSection(const SessionRecordRow &s, const WebLogin &login) const
{
    QString status;
    QString content;
    if (s.notesStatus == u"ready") {
        status = QStringLiteral("<span class=\"badge\">Ready</span>");
        // Ready notes can still be blank; this says so instead of leaving an empty card.
        content = s.notes.trimmed().isEmpty()
            ? QStringLiteral("<p class=\"empty\">The notes are empty.</p>")
            : formatting::answerHtml(formatting::AnswerFormatter::format(s.notes));
    } else if (s.notesStatus.isEmpty()) {
        status = QStringLiteral("<span class=\"badge grey\">Not requested</span>");
        content = QStringLiteral("<p class=\"muted\">No notes were requested for this session.</p>");
    } else {
        // The stored word becomes the label with its first letter raised, so "failed" reads
        // "Failed" on a rose badge. Other values, including ones added later, are shown the same
        // way in amber.
        status = QStringLiteral("<span class=\"badge %1\">%2</span>")
                     .arg(s.notesStatus == u"failed" ? QStringLiteral("rose") : QStringLiteral("amber"),
                         escapeHtml(s.notesStatus.left(1).toUpper() + s.notesStatus.mid(1)));
        content = s.notesError.isEmpty()
            ? QString()
            : QStringLiteral("<p class=\"muted\">%1</p>").arg(escapeHtml(s.notesError));
    }
    return QStringLiteral(
        "<section class=\"card\" aria-labelledby=\"notes-title\"><h2 id=\"notes-title\">Notes %1</h2>"
        "%2<div class=\"actions\">%3</div></section>")
        .arg(status, content,
            postButton(QStringLiteral("/dashboard/sessions/%1/notes").arg(pathSegment(s.id)), login.csrfToken,
                QStringLiteral("Generate again")));
}

// Builds the whole page before replying. The session's own texts are escaped here or in the
// helpers, because PortalFrame::page inserts the body unchanged; the title is passed raw, since
// page escapes it for the heading.
void SessionPages::review(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login)
{
    const auto s = m_sessions.findOwned(login.userId, request.pathParams().value(0));
    // s has to be tested before it is read. The 404 page is the same whatever the reason for the
    // miss.
    if (!s)
        return notFound(reply, login);
    const QString id = pathSegment(s->id);
    const QString meta
        = QStringLiteral("<p class=\"meta-line\"><span>%1 · %2</span><span>%3</span><span>%4</span>"
                         "<span>%5</span></p>")
              .arg(escapeHtml(s->companyName), escapeHtml(s->role), escapeHtml(dateText(s->createdAt)),
                  escapeHtml(durationText(s->durationSeconds)),
                  s->isCompleted() ? QStringLiteral("Completed") : QStringLiteral("Not started"));
    // The details element is the confirmation step: the button that posts the deletion is hidden
    // until the user opens it, and no script is needed.
    const QString actions
        = QStringLiteral("<div class=\"actions page-actions\"><a class=\"button secondary small\" "
                         "href=\"/dashboard/sessions/%1/export\" "
                         "download>Export as Markdown</a>%2</div>")
              .arg(id,
                  QStringLiteral("<details class=\"confirm\"><summary>Delete session…</summary><div><p>The "
                                 "transcript, suggestions and notes go for good.</p>%1</div></details>")
                      .arg(
                          postButton(QStringLiteral("/dashboard/sessions/%1/delete").arg(id), login.csrfToken,
                              QStringLiteral("Delete for good"), QStringLiteral("danger small"))));
    const QString body = meta + actions
        + QStringLiteral(
            "<div class=\"grid two\"><div class=\"stack\">"
            "<section class=\"card\" aria-labelledby=\"suggestions-title\"><h2 id=\"suggestions-title\">"
            "Suggestions</h2>%1</section>"
            "<section class=\"card\" aria-labelledby=\"transcript-title\"><h2 id=\"transcript-title\">"
            "Transcript</h2>%2</section></div><div class=\"stack\">%3"
            "<section class=\"card\" aria-labelledby=\"job-title\"><h2 id=\"job-title\">Job description"
            "</h2>%4</section></div></div>")
              .arg(suggestionsHtml(s->aiSuggestions), transcriptHtml(s->transcript), notesSection(*s, login),
                  preOr(s->jobDescription, QStringLiteral("None.")));
    m_frame.page(reply, login, 200, PortalSection::Dashboard, s->title, body);
}

void SessionPages::exportMarkdown(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login)
{
    const auto s = m_sessions.findOwned(login.userId, request.pathParams().value(0));
    if (!s)
        return notFound(reply, login);
    // The id is ours (letters, digits, dashes): safe inside the quoted name.
    const QByteArray name = "lumivale-session-" + QUrl::toPercentEncoding(s->id) + ".md";
    // The bytes are UTF-8, matching the charset named here. The attachment disposition makes the
    // browser save the file instead of showing it.
    reply->send(200, sessionMarkdown(*s).toUtf8(), "text/markdown; charset=utf-8",
        { { "Content-Disposition", "attachment; filename=\"" + name + "\"" } });
}

void SessionPages::generateNotes(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login)
{
    const auto s = m_sessions.findOwned(login.userId, request.pathParams().value(0));
    if (!s)
        return notFound(reply, login);
    m_notes.request(*s);
    // The fragment is the id of the heading written by notesSection, so the browser lands on the
    // notes card, where the current status shows.
    reply->redirect(QStringLiteral("/dashboard/sessions/%1#notes-title")
                        .arg(QString::fromLatin1(QUrl::toPercentEncoding(s->id))));
}

void SessionPages::remove(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login)
{
    const auto removed = m_sessions.remove(login.userId, request.pathParams().value(0));
    // The outer test must come first, since the value can be read only if the call succeeded. A
    // false value means that nothing was removed.
    if (!removed || !*removed)
        return notFound(reply, login);
    // The session's own page is gone by now, so the user goes back to the list.
    reply->redirect(QStringLiteral("/dashboard"));
}

} // namespace lumivale::server
