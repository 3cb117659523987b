/*
 * Lists a user's stories and handles writing, editing, merging and deleting them. Each row built
 * by storyItem carries its own small forms, whose actions are the routes set up in registerRoutes.
 * The handlers read those forms and call the repository with the signed-in user's id. Changes to
 * an existing story end in changed, which turns the result into a redirect or an error; errors are
 * shown by page, which draws the full list again under the message.
 */
#include "server/pages/StoryPages.h"

#include "server/http/HttpServer.h"
#include "server/pages/Html.h"
#include "server/pages/PortalFrame.h"
#include "server/portal/StoryJson.h"
#include "server/store/StoryRepository.h"

#include <QUrl>

namespace lumivale::server {

namespace {

using Method = QHttpServerRequest::Method;

// Routes, form actions and redirects are all built from this one path, so they stay in step.
const QString StoriesPath = QStringLiteral("/dashboard/stories");

QString scoreBadge(const StoryRow &story)
{
    // The score is optional and must be tested before it is read below.
    if (!story.score)
        return QStringLiteral("<span class=\"badge grey\">Written by you</span>");
    // The colours of the practice scorecard: green from 8.5, amber from 7.
    const double score = *story.score;
    // Both limits are inclusive: 8.5 gets the plain green badge, 8.4 and 7 get amber, 6.9 gets
    // rose.
    const QString tone = score >= 8.5 ? QString()
        : score >= 7                  ? QStringLiteral(" amber")
                                      : QStringLiteral(" rose");
    return QStringLiteral("<span class=\"badge%1\">Scored %2 / 10</span>")
        .arg(tone, QString::number(score, 'f', 1));
}

// Blank parts are skipped, and if all four are blank the details element is left out, as for a
// story that has only its running text.
QString starBreakdown(const StoryRow &story)
{
    QString parts;
    for (const auto &[name, text] : { std::pair { QStringLiteral("Situation"), story.situation },
             std::pair { QStringLiteral("Task"), story.task },
             std::pair { QStringLiteral("Action"), story.action },
             std::pair { QStringLiteral("Result"), story.result } }) {
        if (!text.trimmed().isEmpty())
            parts += QStringLiteral("<dt>%1</dt><dd>%2</dd>").arg(name, escapeHtml(text));
    }
    if (parts.isEmpty())
        return {};
    return QStringLiteral("<details><summary>STAR breakdown</summary><dl class=\"star\">%1</dl></details>")
        .arg(parts);
}

// Builds one row. all is the user's full list, not the search result, so a story can be merged
// with one that the search has filtered out.
QString storyItem(const StoryRow &story, const QList<StoryRow> &all, const QString &csrf)
{
    const QString id = pathSegment(story.id);
    const QString title = escapeHtml(story.title);
    // The buttons read the same in each row, so the title is added for screen readers to tell them
    // apart.
    const QString hidden = QStringLiteral("<span class=\"visually-hidden\">%1</span>").arg(title);
    const QString action = StoriesPath + u'/' + id;
    const QString live = story.useInLive
        ? QStringLiteral("<span class=\"badge\">Used in live answers</span>")
        : QStringLiteral("<span class=\"badge grey\">Not used in live answers</span>");
    // The hidden value is the state to change to, not the present one: a story in use sends "off".
    // Sending the same form twice therefore gives the same state and does not flip it back.
    const QString toggle
        = QStringLiteral("<form class=\"inline\" method=\"post\" action=\"%1/live\">%2"
                         "<input type=\"hidden\" name=\"use_in_live\" value=\"%3\">"
                         "<button type=\"submit\" class=\"secondary small\">%4 %5</button></form>")
              .arg(action, csrfField(csrf), story.useInLive ? "off" : "on",
                  story.useInLive ? QStringLiteral("Stop using in live answers")
                                  : QStringLiteral("Use in live answers"),
                  hidden);
    const QString question = story.question.isEmpty()
        ? QString()
        : QStringLiteral("<p class=\"story-question\">Asked: %1</p>").arg(escapeHtml(story.question));

    // The story's id is part of the field ids because the page holds one such form per row;
    // without it the labels would point at the first row's fields. The title appears twice, in the
    // summary and in the input, through the same placeholder.
    const QString editor = QStringLiteral(
        "<details><summary>Edit %1</summary><form class=\"story-edit\" method=\"post\" action=\"%2/edit\">%3"
        "<div class=\"field\"><label for=\"title-%4\">Title</label>"
        "<input id=\"title-%4\" name=\"title\" value=\"%1\" maxlength=\"%5\" required></div>"
        "<div class=\"field\"><label for=\"answer-%4\">Story</label>"
        "<textarea id=\"answer-%4\" name=\"answer\" rows=\"7\" maxlength=\"%6\" required>%7</textarea></div>"
        "<button type=\"submit\" class=\"small\">Save changes</button></form></details>")
                               .arg(title, action, csrfField(csrf), id, QString::number(kMaxStoryTitleChars),
                                   QString::number(kMaxStoryTextChars), escapeHtml(story.answer));

    QString options;
    for (const StoryRow &other : all) {
        // A story is not offered for merging with itself. If it is the only one, options stays
        // empty and the merge form is left out.
        if (other.id != story.id)
            options += QStringLiteral("<option value=\"%1\">%2</option>")
                           .arg(escapeHtml(other.id), escapeHtml(other.title));
    }
    const QString merger = options.isEmpty()
        ? QString()
        : QStringLiteral("<form class=\"merge-form\" method=\"post\" action=\"%1/merge\">%2"
                         "<label for=\"merge-%3\">Merge into this story</label>"
                         "<select id=\"merge-%3\" name=\"other\">%4</select>"
                         "<button type=\"submit\" class=\"secondary small\">Merge %5</button></form>")
              .arg(action, csrfField(csrf), id, options,
                  QStringLiteral("<span class=\"visually-hidden\">into %1</span>").arg(title));

    // The texts go in through one arg call with twelve values. Chained calls would search text
    // already inserted, and a "%9" typed in a title would be replaced. The row's id is the target
    // of the "#story-" fragments used after a change and in the links from a session's
    // suggestions.
    return QStringLiteral(
        "<li class=\"row story\" id=\"story-%1\"><div class=\"row-main\"><h3 class=\"row-title\">%2</h3>"
        "<div class=\"row-meta\">%3%4<span>%5</span></div>%6</div>"
        "<div class=\"row-actions\">%7%8</div>"
        "<p class=\"story-text\">%9</p>%10%11%12</li>")
        .arg(id, title, scoreBadge(story), live, dateText(story.createdAt), question, toggle,
            postButton(action + QStringLiteral("/delete"), csrf, QStringLiteral("Delete ") + hidden,
                QStringLiteral("danger small")),
            escapeHtml(story.answer), starBreakdown(story), editor, merger);
}

// An unticked checkbox sends nothing at all, which write reads as not for live use. The length
// limits come from the same constants as in the edit form.
QString writeForm(const QString &csrf)
{
    return QStringLiteral(
        "<section class=\"card\" aria-labelledby=\"write-title\"><h2 id=\"write-title\">Write a story</h2>"
        "<form method=\"post\" action=\"%1\">%2"
        "<div class=\"field\"><label for=\"new-title\">Title</label>"
        "<input id=\"new-title\" name=\"title\" maxlength=\"%3\" placeholder=\"Billing migration\" "
        "required></div>"
        "<div class=\"field\"><label for=\"new-answer\">Story <span class=\"hint\">(in your own words: "
        "situation, what you did, the result)</span></label>"
        "<textarea id=\"new-answer\" name=\"answer\" rows=\"8\" maxlength=\"%4\" required></textarea></div>"
        "<label class=\"check\"><input type=\"checkbox\" name=\"use_in_live\" value=\"on\" checked>"
        "<span>Use in live answers</span></label>"
        "<button type=\"submit\" class=\"wide\">Save story</button></form></section>")
        .arg(StoriesPath, csrfField(csrf), QString::number(kMaxStoryTitleChars),
            QString::number(kMaxStoryTextChars));
}

} // namespace

// List and write share a path and differ by method. The POST routes get the token check from
// PortalFrame::route, which is why the forms above include csrfField.
void StoryPages::registerRoutes(HttpServer &server)
{
    m_frame.route(server, Method::Get, StoriesPath, this, &StoryPages::list);
    m_frame.route(server, Method::Post, StoriesPath, this, &StoryPages::write);
    m_frame.route(server, Method::Post, StoriesPath + QStringLiteral("/<id>/edit"), this, &StoryPages::edit);
    m_frame.route(
        server, Method::Post, StoriesPath + QStringLiteral("/<id>/live"), this, &StoryPages::setLive);
    m_frame.route(
        server, Method::Post, StoriesPath + QStringLiteral("/<id>/merge"), this, &StoryPages::merge);
    m_frame.route(
        server, Method::Post, StoriesPath + QStringLiteral("/<id>/delete"), this, &StoryPages::remove);
}

void StoryPages::list(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login)
{
    // A browser's search form sends a space as "+", which QUrlQuery does not decode, so
    // "q=billing+migration" becomes "billing migration". A search of only spaces is trimmed to
    // nothing and shows the full list.
    page(reply, login, 200,
        request.query().queryItemValue("q", QUrl::FullyDecoded).replace(u'+', u' ').trimmed(), {});
}

// Draws the list for a plain visit, a search or a failed change. The handlers for changes pass
// empty words, so an error appears above the full list.
void StoryPages::page(
    const ReplyPtr &reply, const WebLogin &login, int status, const QString &words, const QString &error)
{
    // The full list is needed even during a search, for the merge choices. Without search words it
    // serves as the result too, which saves a second query.
    const auto all = m_stories.list(login.userId);
    const auto shown = words.isEmpty() ? all : m_stories.list(login.userId, words);
    QString items;
    for (const StoryRow &story : shown ? *shown : QList<StoryRow>())
        items += storyItem(story, all ? *all : QList<StoryRow>(), login.csrfToken);
    // The failure test has to come first: a failed read also leaves items empty and would
    // otherwise be reported as having no stories.
    const QString list = !shown || !all
        ? alertHtml(QStringLiteral("The stories could not be read. Please reload the page."))
        : !items.isEmpty() ? QStringLiteral("<ul class=\"rows\">%1</ul>").arg(items)
        : words.isEmpty()
        ? QStringLiteral("<p class=\"empty\">No story yet. Answers you practise and get scored appear here, "
                         "or write one.</p>")
        : QStringLiteral("<p class=\"empty\">No story matches your search.</p>");
    // The search uses GET and changes nothing, so it carries no token. The words are put back into
    // the field, and "Show all" appears only while a search is active.
    const QString search
        = QStringLiteral(
            "<form class=\"search-form\" method=\"get\" action=\"%1\" role=\"search\">"
            "<label for=\"q\" class=\"visually-hidden\">Search your stories</label>"
            "<input type=\"search\" id=\"q\" name=\"q\" value=\"%2\" placeholder=\"Search your stories\">"
            "<button type=\"submit\" class=\"secondary\">Search</button>%3</form>")
              .arg(StoriesPath, escapeHtml(words),
                  words.isEmpty() ? QString()
                                  : QStringLiteral("<a href=\"%1\">Show all</a>").arg(StoriesPath));
    const QString body
        = QStringLiteral("<div class=\"grid two\"><section class=\"card\" aria-labelledby=\"list-title\">"
                         "<h2 id=\"list-title\">Your stories</h2>%1%2%3</section>%4</div>")
              .arg(alertHtml(error), search, list, writeForm(login.csrfToken));
    m_frame.page(reply, login, status, PortalSection::Stories, QStringLiteral("Stories"), body,
        QStringLiteral("Your own experiences, told in your words. Live answers retell the ones that fit the "
                       "question."));
}

void StoryPages::write(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login)
{
    const QUrlQuery form = request.formFields();
    // The fields are packed as JSON so that storyFromJson decides whether the story is acceptable.
    // The checkbox becomes a real boolean here.
    const auto story = storyFromJson(
        QJsonObject { { "title", formValue(form, "title") }, { "answer", formValue(form, "answer") },
            { "use_in_live", formValue(form, "use_in_live") == u"on" } });
    if (!story)
        return page(reply, login, 400, {},
            QStringLiteral("A story needs a title and its text, within their lengths."));
    const auto id = m_stories.add(login.userId, *story);
    if (!id)
        return page(reply, login, 500, {}, QStringLiteral("The story could not be stored."));
    // Leads to the new row by the id the repository returned.
    reply->redirect(StoriesPath + QStringLiteral("#story-") + pathSegment(*id));
}

void StoryPages::edit(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login)
{
    const QUrlQuery form = request.formFields();
    const auto edit = storyEditFromJson(
        QJsonObject { { "title", formValue(form, "title") }, { "answer", formValue(form, "answer") } });
    // An edit may lack the title or the text as far as its type goes, but this form always sends
    // both, so either one missing is answered with 400.
    if (!edit || !edit->title || !edit->answer)
        return page(reply, login, 400, {},
            QStringLiteral("A story needs a title and its text, within their lengths."));
    const QString id = request.pathParams().value(0);
    changed(reply, login, m_stories.edit(login.userId, id, *edit), id);
}

void StoryPages::setLive(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login)
{
    const bool on = formValue(request.formFields(), "use_in_live") == u"on";
    const QString id = request.pathParams().value(0);
    // Title and text are left unset, so this edit carries only the live flag. Any form value other
    // than "on" counts as off.
    changed(reply, login, m_stories.edit(login.userId, id, { {}, {}, on }), id);
}

void StoryPages::merge(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login)
{
    const QString id = request.pathParams().value(0);
    // The path names the story merged into and "other" the one chosen in the list. The redirect
    // goes to the story in the path.
    changed(reply, login, m_stories.merge(login.userId, id, formValue(request.formFields(), "other")), id);
}

void StoryPages::remove(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login)
{
    // The id is left empty because the deleted story has no row to jump to.
    changed(reply, login, m_stories.remove(login.userId, request.pathParams().value(0)), {});
}

// Sorts the three outcomes of a change: a failed call gives 500, a call that worked but reported
// false gives 404, and true redirects to the story's row, or to the top of the list if id is
// empty. The failure test must stay first, as the value can be read only after it.
void StoryPages::changed(
    const ReplyPtr &reply, const WebLogin &login, const Result<bool> &done, const QString &id)
{
    if (!done)
        return page(
            reply, login, 500, {}, QStringLiteral("The change could not be stored. Please try again."));
    if (!*done)
        return page(reply, login, 404, {}, QStringLiteral("There is no such story in your account."));
    reply->redirect(id.isEmpty() ? StoriesPath : StoriesPath + QStringLiteral("#story-") + pathSegment(id));
}

} // namespace lumivale::server
