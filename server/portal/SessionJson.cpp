/*
 * Translates between session records and JSON: one function writes a stored row out, and two read
 * request bodies into a draft or a completion. The readers share small field helpers that treat a
 * missing key and an explicit null alike, and refuse a value of the wrong type with a message
 * naming the key. A body is accepted as a whole or refused with the first problem found. Nothing
 * is stored here; the caller gets a filled value or an error.
 */
#include "server/portal/SessionJson.h"

#include "server/portal/StoryJson.h"

#include <QJsonArray>
#include <QStringList>

#include <cmath>

namespace lumivale::server {

namespace {

// Counted in UTF-16 units; a shorter transcript is returned whole as its own snippet.
constexpr int SnippetLength = 200;
// A suggestion's latency line is a few words; anything longer is not one.
constexpr qsizetype kMaxLatencyChars = 80;
// An answer draws on at most a few stories; more is not an answer's record.
constexpr qsizetype kMaxSuggestionStories = 3;

// Keeps "no id" apart from an empty string in the output: an unset optional becomes JSON null
// rather than "".
QJsonValue textOrNull(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// A text field: absent or null gives fallback; any other type is refused.
Result<QString> textField(const QJsonObject &body, const QString &key, const QString &fallback = {})
{
    // An absent key reads as undefined, not null, so both have to be tested. The fallback is
    // returned untrimmed, while text that was sent is trimmed, so "  " comes back as an empty
    // string and not as the fallback.
    const QJsonValue value = body.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isString())
        return Result<QString>::failure(QStringLiteral("\"%1\" must be text.").arg(key));
    return value.toString().trimmed();
}

// A blank id counts as no id: "", "  ", null and a missing key all give an unset optional, and
// only a value that is not text fails.
Result<std::optional<QString>> optionalIdField(const QJsonObject &body, const QString &key)
{
    const auto text = textField(body, key);
    if (!text)
        return Result<std::optional<QString>>::failure(text.error());
    return text->isEmpty() ? std::optional<QString>() : std::optional<QString>(*text);
}

// Takes JSON booleans only: the number 1 and the text "true" are refused rather than converted.
Result<bool> boolField(const QJsonObject &body, const QString &key, bool fallback)
{
    const QJsonValue value = body.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isBool())
        return Result<bool>::failure(QStringLiteral("\"%1\" must be true or false.").arg(key));
    return value.toBool();
}

// The match is exact and case-sensitive, so "spanish" is refused where "Spanish" is allowed. The
// fallback goes through the same check, so it must itself be in the allowed list.
Result<QString> oneOf(
    const QJsonObject &body, const QString &key, const QString &fallback, const QStringList &allowed)
{
    const auto text = textField(body, key, fallback);
    if (!text)
        return text;
    // textField covers the missing key; this covers text that is blank after trimming, so a
    // session_type of "  " also becomes "interview".
    const QString value = text->isEmpty() ? fallback : *text;
    if (!allowed.contains(value))
        return Result<QString>::failure(
            QStringLiteral("\"%1\" must be one of: %2.").arg(key, allowed.join(", ")));
    return value;
}

} // namespace

// The mode goes out under both "mode" and "session_type", and the transcript both whole and as a
// snippet. A change to either value has to keep its two keys in step.
QJsonObject sessionToJson(const SessionRecordRow &row)
{
    return {
        { "id", row.id },
        { "title", row.title },
        { "company_name", row.companyName },
        { "role", row.role },
        { "job_link", row.jobLink },
        { "job_description", row.jobDescription },
        { "transcript_snippet", row.transcript.left(SnippetLength) },
        { "transcript", row.transcript },
        { "resume_id", textOrNull(row.resumeId) },
        { "document_id", textOrNull(row.documentId) },
        { "status", row.status },
        { "mode", row.mode },
        { "session_type", row.mode },
        { "language", row.language },
        { "model", row.model },
        { "ai_instructions", row.aiInstructions },
        { "auto_generate", row.autoGenerate },
        { "duration_seconds", row.durationSeconds },
        { "save_transcript", row.saveTranscript },
        { "ai_suggestions", row.aiSuggestions },
        { "notes", row.notes },
        { "notes_status", row.notesStatus },
        { "notes_error", row.notesError },
        { "created_at", row.createdAt },
        { "completed_at", row.completedAt },
    };
}

// Parses every field first, then checks for errors, and only then applies the rules that need
// values. The results may be dereferenced only after the error loop, since a failed one holds no
// value.
Result<SessionDraft> sessionDraftFromJson(const QJsonObject &body)
{
    using Failure = Result<SessionDraft>;
    SessionDraft d;
    const auto type = oneOf(body, "session_type", "interview", { "interview", "mock" });
    const auto company = textField(body, "company_name");
    const auto role = textField(body, "role");
    const auto link = textField(body, "job_link");
    const auto description = textField(body, "job_description");
    const auto title = textField(body, "title");
    const auto resume = optionalIdField(body, "resume_id");
    const auto document = optionalIdField(body, "document_id");
    const auto language = oneOf(body, "language", "English", { "English", "Spanish", "French", "German" });
    const auto model = oneOf(body, "model", "gemini", { "gemini", "chatgpt" });
    const auto instructions = textField(body, "ai_instructions");
    const auto autoGenerate = boolField(body, "auto_generate", false);
    const auto saveTranscript = boolField(body, "save_transcript", true);
    // Reports the first failure in the order listed here, which need not be the order in the
    // client's body. It relies on error() being empty for a field that parsed, so a new field must
    // be added to this list before its value is used.
    for (const QString *error : { &type.error(), &company.error(), &role.error(), &link.error(),
             &description.error(), &title.error(), &resume.error(), &document.error(), &language.error(),
             &model.error(), &instructions.error(), &autoGenerate.error(), &saveTranscript.error() }) {
        if (!error->isEmpty())
            return Failure::failure(*error);
    }
    // The values are already trimmed, so a company name made of spaces is refused just like a
    // missing one.
    if (company->isEmpty() || role->isEmpty())
        return Failure::failure(QStringLiteral("\"company_name\" and \"role\" are required."));
    // Counts the trimmed text: "dev  " has three characters left and is refused, while "coder"
    // just passes.
    if (description->size() < 5)
        return Failure::failure(QStringLiteral("\"job_description\" needs at least 5 characters."));

    d.sessionType = *type;
    d.companyName = *company;
    d.role = *role;
    d.jobLink = *link;
    d.jobDescription = *description;
    // Without a title one is built from the company and role: "Acme" and "Engineer" give "Acme –
    // Engineer".
    d.title = title->isEmpty() ? QStringLiteral("%1 – %2").arg(*company, *role) : *title;
    d.resumeId = *resume;
    d.documentId = *document;
    d.language = *language;
    d.model = *model;
    d.aiInstructions = *instructions;
    d.autoGenerate = *autoGenerate;
    d.saveTranscript = *saveTranscript;
    return d;
}

// Here each field is checked and stored in turn, so a failure returns at once and the partly
// filled completion is dropped.
Result<SessionCompletion> sessionCompletionFromJson(const QJsonObject &body)
{
    using Failure = Result<SessionCompletion>;
    SessionCompletion c;
    // A body without a status completes the session; the other two values must be sent explicitly.
    const auto status = oneOf(body, "status", "completed", { "completed", "not_started", "in_progress" });
    if (!status)
        return Failure::failure(status.error());
    c.status = *status;

    const QJsonValue duration = body.value("duration_seconds");
    // When no duration is sent, the field keeps the value SessionCompletion starts with.
    if (!duration.isUndefined() && !duration.isNull()) {
        // The range test needs the finite test beside it, because NaN < 0 is false and would pass.
        if (!duration.isDouble() || !std::isfinite(duration.toDouble()) || duration.toDouble() < 0)
            return Failure::failure(QStringLiteral("\"duration_seconds\" must be a number of seconds."));
        // Rounds to the nearest whole second, halves upwards: 12.5 is stored as 13.
        c.durationSeconds = qint64(std::llround(duration.toDouble()));
    }

    const QJsonValue transcript = body.value("transcript");
    // Type errors are caught here because toString() would quietly turn a number or list into an
    // empty string. A missing or null transcript does end up empty.
    if (!transcript.isUndefined() && !transcript.isNull() && !transcript.isString())
        return Failure::failure(QStringLiteral("\"transcript\" must be text."));
    // Kept exactly as sent: the text is the user's record of the call.
    c.transcript = transcript.toString();

    const QJsonValue suggestions = body.value("ai_suggestions");
    if (!suggestions.isUndefined() && !suggestions.isNull()) {
        // An empty list is a valid value and replaces the field, while a missing or null one
        // leaves it as it was initialised.
        if (!suggestions.isArray())
            return Failure::failure(QStringLiteral("\"ai_suggestions\" must be a list."));
        QJsonArray kept;
        for (const QJsonValue &item : suggestions.toArray()) {
            if (!item.isObject())
                return Failure::failure(QStringLiteral("Each of \"ai_suggestions\" must be an object."));
            const QJsonObject entry = item.toObject();
            // Each entry is rebuilt from known keys, so anything else the client sends is dropped.
            // Within an entry a wrong type is not an error: a numeric "answer" becomes "".
            QJsonObject suggestion { { "question", entry.value("question").toString() },
                { "answer", entry.value("answer").toString() },
                { "timestamp", entry.value("timestamp").toString() },
                { "source", entry.value("source").toString() } };
            // The key is left out when there is no latency, so a reader must expect it to be
            // absent.
            if (const QString latency = entry.value("latency").toString(); !latency.isEmpty())
                suggestion.insert(QStringLiteral("latency"), latency.left(kMaxLatencyChars));
            // The stories the answer drew on, as the service named them.
            QJsonArray stories;
            // A value that is not a list reads as an empty one, so a malformed "stories" adds
            // nothing and does not fail the request.
            for (const QJsonValue &story : entry.value("stories").toArray()) {
                const QString title = story.toObject().value("title").toString().simplified();
                // Untitled stories are skipped without using up a place: of five stories whose
                // second has no title, the first, third and fourth are kept.
                if (!title.isEmpty() && stories.size() < kMaxSuggestionStories)
                    stories.append(QJsonObject { { "id", story.toObject().value("id").toString().left(64) },
                        { "title", title.left(kMaxStoryTitleChars) } });
            }
            if (!stories.isEmpty())
                suggestion.insert(QStringLiteral("stories"), stories);
            kept.append(suggestion);
        }
        c.aiSuggestions = kept;
    }
    return c;
}

} // namespace lumivale::server
