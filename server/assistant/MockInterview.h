#pragma once

#include "core/Result.h"
#include "server/providers/LanguageModel.h"
#include "server/store/StoryRepository.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

namespace lumivale::server {

// The practice-interview exchanges with the language model: the prompt of
// each request, and the check of what the model wrote before a client sees
// it. A model's answer is only passed on in the exact shape the client reads.
namespace MockInterview {

using Validator = std::function<Result<QJsonObject>(const QJsonObject &)>;

struct Exchange {
    QList<ChatMessage> messages;
    Validator validate;
};

// Each fails with a message fit for the client when a field is missing.
Result<Exchange> generateQuestions(const QJsonObject &request);
Result<Exchange> evaluateResponse(const QJsonObject &request);
Result<Exchange> idealAnswer(const QJsonObject &request);

// The JSON object in a model's text, which may wrap it in prose or fences.
std::optional<QJsonObject> jsonInModelText(const QString &text);

Result<QJsonObject> validQuestions(const QJsonObject &model);
Result<QJsonObject> validEvaluation(const QJsonObject &model);
Result<QJsonObject> validIdealAnswer(const QJsonObject &model);

// The story a scored answer becomes, named by the model's "story_title" or
// else by its question; none for a score of 0, which the user sees as "N/A".
std::optional<StoryRow> storyFromEvaluation(
    const QJsonObject &request, const QJsonObject &model, const QJsonObject &evaluation);

} // namespace MockInterview

} // namespace lumivale::server
