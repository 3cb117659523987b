#pragma once

#include "core/Result.h"
#include "server/store/StoryRepository.h"

#include <QJsonObject>

namespace lumivale::server {

// The longest title and text a story may have: a title names the story in a
// line, and the text is a few minutes of speech at most.
inline constexpr qsizetype kMaxStoryTitleChars = 200;
inline constexpr qsizetype kMaxStoryTextChars = 20000;

// A story as clients read it.
QJsonObject storyToJson(const StoryRow &row);

// A new story's fields ("title" and "answer" required); fails with a message
// fit for the client.
Result<StoryRow> storyFromJson(const QJsonObject &body);

// An edit's fields, each optional; fails with a message fit for the client.
Result<StoryEdit> storyEditFromJson(const QJsonObject &body);

} // namespace lumivale::server
