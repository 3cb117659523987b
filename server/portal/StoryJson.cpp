/*
 * Converts stories to JSON and reads the bodies that create or edit one. The two readers share
 * helpers that return a Result around an optional, which keeps three outcomes apart: a bad value,
 * a field not sent, and a usable value. Creating then insists on some fields and fills in defaults
 * for the rest, while editing passes the gaps on.
 */
#include "server/portal/StoryJson.h"

namespace lumivale::server {

namespace {

// A text field that, when present, must be non-blank text within maxChars.
Result<std::optional<QString>> optionalText(const QJsonObject &body, const QString &key, qsizetype maxChars)
{
    using Failure = Result<std::optional<QString>>;
    const QJsonValue value = body.value(key);
    if (value.isUndefined() || value.isNull())
        return std::optional<QString>();
    if (!value.isString() || value.toString().trimmed().isEmpty())
        return Failure::failure(QStringLiteral("\"%1\" must be text that is not blank.").arg(key));
    const QString text = value.toString().trimmed();
    // The limit applies after trimming, so surrounding spaces do not count towards it.
    if (text.size() > maxChars)
        return Failure::failure(
            QStringLiteral("\"%1\" may have at most %2 characters.").arg(key).arg(maxChars));
    return std::optional<QString>(text);
}

// An unset result means "not sent", which is different from a false that was sent.
Result<std::optional<bool>> optionalBool(const QJsonObject &body, const QString &key)
{
    const QJsonValue value = body.value(key);
    if (value.isUndefined() || value.isNull())
        return std::optional<bool>();
    if (!value.isBool())
        return Result<std::optional<bool>>::failure(QStringLiteral("\"%1\" must be true or false.").arg(key));
    return std::optional<bool>(value.toBool());
}

} // namespace

// The four breakdown parts are separate columns in the row but one nested object for clients. A
// story without a score shows null, so it cannot be mistaken for a score of 0.
QJsonObject storyToJson(const StoryRow &row)
{
    return {
        { "id", row.id },
        { "title", row.title },
        { "question", row.question },
        { "answer", row.answer },
        { "star_breakdown",
            QJsonObject { { "situation", row.situation }, { "task", row.task }, { "action", row.action },
                { "result", row.result } } },
        { "score", row.score ? QJsonValue(*row.score) : QJsonValue(QJsonValue::Null) },
        { "use_in_live", row.useInLive },
        { "created_at", row.createdAt },
        { "updated_at", row.updatedAt },
    };
}

Result<StoryRow> storyFromJson(const QJsonObject &body)
{
    using Failure = Result<StoryRow>;
    const auto title = optionalText(body, "title", kMaxStoryTitleChars);
    const auto answer = optionalText(body, "answer", kMaxStoryTextChars);
    const auto question = optionalText(body, "question", kMaxStoryTextChars);
    const auto live = optionalBool(body, "use_in_live");
    // Type and length errors are reported before missing fields. The loop must also come before
    // any dereference, since a failed Result has no optional to look into.
    for (const QString *error : { &title.error(), &answer.error(), &question.error(), &live.error() }) {
        if (!error->isEmpty())
            return Failure::failure(*error);
    }
    // One star reaches the optional, so this tests presence; blank text has already been refused
    // by optionalText.
    if (!*title || !*answer)
        return Failure::failure(QStringLiteral("\"title\" and \"answer\" are required."));
    StoryRow row;
    row.title = **title;
    row.answer = **answer;
    // A missing question is stored as empty text, and a story is used live unless the client sends
    // false.
    row.question = question->value_or(QString());
    row.useInLive = live->value_or(true);
    return row;
}

// Has no required fields, so an empty body succeeds with an edit in which nothing is set.
// "question" is not read, so sending it has no effect.
Result<StoryEdit> storyEditFromJson(const QJsonObject &body)
{
    using Failure = Result<StoryEdit>;
    const auto title = optionalText(body, "title", kMaxStoryTitleChars);
    const auto answer = optionalText(body, "answer", kMaxStoryTextChars);
    const auto live = optionalBool(body, "use_in_live");
    for (const QString *error : { &title.error(), &answer.error(), &live.error() }) {
        if (!error->isEmpty())
            return Failure::failure(*error);
    }
    // The optionals are handed on as they are, letting the receiver tell a use_in_live of false
    // from one left out.
    return StoryEdit { *title, *answer, *live };
}

} // namespace lumivale::server
