#pragma once

#include "protocol/RealtimeMessages.h"

#include <QList>
#include <QString>

namespace lumivale::server {

struct SessionRecordRow;
struct StoryRow;

// The candidate's own stories as the prompt carries them: at most
// kMaxGroundingStories, and at most kMaxStorySectionChars for the whole
// section, so that stories never crowd out the session's own grounding.
inline constexpr int kMaxGroundingStories = 3;
inline constexpr qsizetype kMaxStorySectionChars = 4000;

struct StorySection {
    QString text; // empty when no story fits
    QList<protocol::StoryRef> used; // those that made it in, best first
};

// stories come best first; one that does not fit whole is shortened at a word
// when enough room is left for it to say something, and left out otherwise.
StorySection storySection(const QList<StoryRow> &stories);

// The system prompt that grounds every answer of one connection in its
// session: role, company, job description, resume and document text,
// language and the user's own instructions. Long texts are cut so that one
// prompt stays within what a model accepts.
QString groundingPrompt(
    const SessionRecordRow &session, const QString &language, const QString &stories = {});

// The instruction that goes with a screenshot: its answer's first line names
// the problem, which the socket announces before the solution.
QString screenReadingInstruction(const QString &targetLanguage);
inline constexpr QStringView kProblemLinePrefix = u"PROBLEM:";

} // namespace lumivale::server
