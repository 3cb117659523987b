/*
 * Builds the prompts for practice interviews and checks what the model sends back. A request
 * function validates the client's fields and returns an Exchange, which pairs the conversation
 * with the validator for its answer. The caller sends the conversation, cuts the JSON out of the
 * reply with jsonInModelText() and runs the validator on it. An evaluation can then become a story
 * through storyFromEvaluation(). The functions keep no state between calls, and their failure
 * texts are written to be shown to the client.
 */
#include "server/assistant/MockInterview.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace lumivale::server::MockInterview {

namespace {

// Counted in UTF-16 units, as QString::size() does: 20000 pass and 20001 are refused.
constexpr qsizetype MaxFieldLength = 20000;
constexpr qsizetype MaxQuestions = 10;
constexpr qsizetype kStoryTitleChars = 80;

// Gives the text trimmed, but measures its length before trimming, so surrounding spaces count
// towards the limit. A number or null under the key is reported as missing, not converted.
Result<QString> requiredText(const QJsonObject &request, const QString &key)
{
    const QJsonValue value = request.value(key);
    if (!value.isString() || value.toString().trimmed().isEmpty())
        return Result<QString>::failure(QStringLiteral("\"%1\" is required.").arg(key));
    if (value.toString().size() > MaxFieldLength)
        return Result<QString>::failure(QStringLiteral("\"%1\" is too long.").arg(key));
    return value.toString().trimmed();
}

QList<ChatMessage> conversation(const QString &system, const QString &user)
{
    return { { QStringLiteral("system"), system, {} }, { QStringLiteral("user"), user, {} } };
}

Result<QJsonObject> unusable(const QString &why)
{
    return Result<QJsonObject>::failure(
        QStringLiteral("The language model gave an unusable answer: %1").arg(why));
}

} // namespace

Result<Exchange> generateQuestions(const QJsonObject &request)
{
    const auto jobTitle = requiredText(request, "job_title");
    if (!jobTitle)
        return Result<Exchange>::failure(jobTitle.error());
    return Exchange {
        conversation(QStringLiteral("You are an experienced interviewer. Answer with JSON only, in the "
                                    "form {\"questions\": [\"...\"]}."),
            QStringLiteral("Write 5 interview questions, mixing behavioural and technical ones, "
                           "for this role: %1")
                .arg(*jobTitle)),
        validQuestions
    };
}

Result<Exchange> evaluateResponse(const QJsonObject &request)
{
    const auto jobTitle = requiredText(request, "job_title");
    const auto question = requiredText(request, "question_text");
    const auto answer = requiredText(request, "candidate_response");
    // The fields are looked at in the order listed, so a request that lacks several hears of the
    // first one. Pointers avoid copying the results into the list.
    for (const auto *field : { &jobTitle, &question, &answer }) {
        if (!*field)
            return Result<Exchange>::failure(field->error());
    }
    // The arg() call with several strings fills the places in a single pass, so a "%2" typed by
    // the candidate stays plain text. Chained arg() calls would replace it with the next value.
    return Exchange {
        conversation(
            QStringLiteral(
                "You evaluate interview answers with the STAR method. Answer with JSON only: {\"score\": "
                "<0-10>, \"star_breakdown\": {\"situation\": \"...\", \"task\": \"...\", \"action\": "
                "\"...\", \"result\": \"...\"}, \"feedback\": \"...\", \"story_title\": \"<two to five words "
                "naming the story the candidate told>\"}."),
            QStringLiteral("Role: %1\nQuestion: %2\nCandidate's answer: %3")
                .arg(*jobTitle, *question, *answer)),
        validEvaluation
    };
}

Result<Exchange> idealAnswer(const QJsonObject &request)
{
    const auto jobTitle = requiredText(request, "job_title");
    const auto question = requiredText(request, "question_text");
    for (const auto *field : { &jobTitle, &question }) {
        if (!*field)
            return Result<Exchange>::failure(field->error());
    }
    // Uses the same single-pass arg() as evaluateResponse(), for the same reason.
    return Exchange { conversation(
                          QStringLiteral("You coach interview candidates. Answer with JSON only: "
                                         "{\"ideal_answer\": \"...\"}, a model answer in the first person "
                                         "following the STAR method."),
                          QStringLiteral("Role: %1\nQuestion: %2").arg(*jobTitle, *question)),
        validIdealAnswer };
}

// Models often wrap their JSON in prose or code fences, so the text from the first opening to the
// last closing brace is parsed. In 'Sure: {"score": 7} Done.' these are at 6 and 17, which gives
// 12 characters. Two separate objects in one reply span a stretch that does not parse, and give
// nullopt.
std::optional<QJsonObject> jsonInModelText(const QString &text)
{
    const qsizetype start = text.indexOf(QLatin1Char('{'));
    const qsizetype end = text.lastIndexOf(QLatin1Char('}'));
    // Covers a missing brace, where indexOf() gives -1, and a closing brace that comes before the
    // first opening one.
    if (start < 0 || end < start)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.mid(start, end - start + 1).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

Result<QJsonObject> validQuestions(const QJsonObject &model)
{
    if (!model.value("questions").isArray())
        return unusable(QStringLiteral("no list of questions."));
    QJsonArray questions;
    for (const QJsonValue &value : model.value("questions").toArray()) {
        // Blank entries and those that are not strings are skipped without failing the answer, and
        // usable ones beyond the tenth are dropped. The answer fails when nothing is left.
        if (value.isString() && !value.toString().trimmed().isEmpty() && questions.size() < MaxQuestions)
            questions.append(value.toString().trimmed());
    }
    if (questions.isEmpty())
        return unusable(QStringLiteral("no questions."));
    return QJsonObject { { "questions", questions } };
}

Result<QJsonObject> validEvaluation(const QJsonObject &model)
{
    const QJsonValue score = model.value("score");
    // The score must be a JSON number: 0 and 10 pass, while 10.5 and the string "7" are refused.
    if (!score.isDouble() || score.toDouble() < 0 || score.toDouble() > 10)
        return unusable(QStringLiteral("no score between 0 and 10."));
    QJsonObject breakdown;
    const QJsonObject star = model.value("star_breakdown").toObject();
    // A STAR part that is missing or not text is left out and does not fail the evaluation; a
    // star_breakdown that is no object gives an empty one.
    for (const char *key : { "situation", "task", "action", "result" }) {
        if (star.value(key).isString())
            breakdown.insert(key, star.value(key).toString());
    }
    // Built anew from the known fields, so extras such as story_title do not reach the client.
    // Missing feedback becomes an empty string.
    return QJsonObject { { "score", score.toDouble() }, { "star_breakdown", breakdown },
        { "feedback", model.value("feedback").toString() } };
}

// Takes three objects because the question and answer are in the request, the title in the raw
// model answer, and the checked score and STAR parts in the evaluation. The request is the
// client's unchanged body, so its texts are trimmed again here.
std::optional<StoryRow> storyFromEvaluation(
    const QJsonObject &request, const QJsonObject &model, const QJsonObject &evaluation)
{
    const double score = evaluation.value("score").toDouble();
    const QString question = request.value("question_text").toString().trimmed();
    const QString answer = request.value("candidate_response").toString().trimmed();
    // A score of 0 reads as "N/A" to the user: nothing was judged worth keeping.
    if (!(score > 0) || answer.isEmpty())
        return std::nullopt;
    StoryRow story;
    story.question = question;
    story.answer = answer;
    story.score = score;
    const QJsonObject star = evaluation.value("star_breakdown").toObject();
    story.situation = star.value("situation").toString();
    story.task = star.value("task").toString();
    story.action = star.value("action").toString();
    story.result = star.value("result").toString();
    // simplified() also turns line breaks into single spaces, which keeps the title on one line. A
    // title from the model is cut at 80 characters without an ellipsis.
    story.title = model.value("story_title").toString().simplified().left(kStoryTitleChars);
    if (story.title.isEmpty()) {
        // The question, cut at a word, names the story until the user renames it.
        story.title = question.simplified();
        if (story.title.size() > kStoryTitleChars) {
            // The search runs back from index 79, so the title stays within 80 characters with its
            // ellipsis. With spaces at 74 and 80 the cut falls at 74, giving 75 characters; with
            // no space to cut at, 79 characters and the ellipsis make 80.
            const qsizetype cut = story.title.lastIndexOf(u' ', kStoryTitleChars - 1);
            story.title = story.title.left(cut > 0 ? cut : kStoryTitleChars - 1) + QChar(0x2026);
        }
    }
    return story;
}

Result<QJsonObject> validIdealAnswer(const QJsonObject &model)
{
    const QString answer = model.value("ideal_answer").toString();
    // Trimming serves the blank check alone; the answer goes out with its spacing as the model
    // wrote it.
    if (answer.trimmed().isEmpty())
        return unusable(QStringLiteral("no ideal answer."));
    return QJsonObject { { "ideal_answer", answer } };
}

} // namespace lumivale::server::MockInterview
