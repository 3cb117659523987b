/*
 * Builds the texts that steer the model: a system prompt from the session's fields, a section of
 * the candidate's stories, and the instruction for a screenshot. storySection() runs first and its
 * text is passed to groundingPrompt(), which appends it last. Fields are cut one by one, whereas
 * the stories share a single budget.
 */
#include "server/realtime/GroundingPrompt.h"

#include "server/store/SessionRecordRow.h"
#include "server/store/StoryRepository.h"

namespace lumivale::server {

namespace {

constexpr qsizetype kMaxShortField = 300;
constexpr qsizetype kMaxLongField = 12000;
// Less than this left over is not worth a shortened story.
constexpr qsizetype kMinStoryChars = 200;

const QString kStoriesIntro = QStringLiteral(
    "\n\nThe candidate's own stories, from their practice and in their words. When one fits the "
    "question, retell it in the first person as the candidate's own experience, keeping its facts; "
    "never mix facts between stories:");

QString storyBlock(const StoryRow &story, const QString &text)
{
    // Both values go into one arg() call, so a "%2" inside a title stays as written instead of
    // being replaced by the story.
    return QStringLiteral("\n\nStory \"%1\":\n%2").arg(story.title.simplified(), text);
}

// text cut at a word so that it has at most maxChars, an ellipsis included.
QString shortened(const QString &text, qsizetype maxChars)
{
    if (text.size() <= maxChars)
        return text;
    // One character is kept for the ellipsis. For "alpha beta gamma" and a limit of 12, room is
    // 11, the last space at or before it is at 10, and the result is "alpha beta" plus the
    // ellipsis, 11 characters.
    const qsizetype room = maxChars - 1;
    qsizetype cut = text.lastIndexOf(u' ', room);
    // Without a usable space the cut falls inside a word.
    if (cut <= 0)
        cut = room;
    return text.left(cut).trimmed() + QChar(0x2026);
}

void addSection(QString &prompt, QStringView title, const QString &text, qsizetype maxChars)
{
    // A blank field leaves no heading behind, so the model is not shown an empty section.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    prompt += QStringLiteral("\n\n") + title.toString() + QStringLiteral(":\n") + trimmed.left(maxChars);
}

} // namespace

StorySection storySection(const QList<StoryRow> &stories)
{
    StorySection section;
    QString blocks;
    // The intro is paid for up front, so intro and blocks together stay within the limit.
    qsizetype room = kMaxStorySectionChars - kStoriesIntro.size();
    for (const StoryRow &story : stories) {
        if (section.used.size() >= kMaxGroundingStories)
            break;
        const QString text = story.answer.trimmed();
        // A story without text is passed over and does not use up one of the three places.
        if (text.isEmpty())
            continue;
        // What the heading and title cost before any story text.
        const qsizetype frame = storyBlock(story, {}).size();
        QString block = storyBlock(story, text);
        if (block.size() > room) {
            // With 700 characters of room and a frame of 30, the story is cut to 670. With 220
            // left only 190 would remain, so the loop ends, and later stories are not tried even
            // if they are short enough.
            if (room - frame < kMinStoryChars)
                break;
            block = storyBlock(story, shortened(text, room - frame));
        }
        room -= block.size();
        blocks += block;
        section.used.append({ story.id, story.title });
    }
    // The intro appears only when at least one story follows it.
    if (!section.used.isEmpty())
        section.text = kStoriesIntro + blocks;
    return section;
}

QString groundingPrompt(const SessionRecordRow &session, const QString &language, const QString &stories)
{
    // The given language comes first, then the session's, then English; one made only of spaces
    // counts as missing.
    const QString answerLanguage = language.trimmed().isEmpty()
        ? (session.language.trimmed().isEmpty() ? QStringLiteral("English") : session.language)
        : language;
    QString prompt = QStringLiteral("You help a candidate during a live job interview. For each question, "
                                    "suggest what the candidate could say: "
                                    "first person, natural spoken sentences, concise and concrete, drawing "
                                    "on the candidate's own experience "
                                    "below and never inventing facts about them. For technical questions "
                                    "give the key idea first, then details "
                                    "or code. Answer in %1.")
                         .arg(answerLanguage.left(kMaxShortField));
    // The sections are appended after arg() has run, so a "%1" in a resume or job description
    // stays as it is.
    addSection(prompt, u"Role applied for", session.role, kMaxShortField);
    addSection(prompt, u"Company", session.companyName, kMaxShortField);
    addSection(prompt, u"Job description", session.jobDescription, kMaxLongField);
    addSection(prompt, u"Candidate's resume", session.resumeText, kMaxLongField);
    addSection(prompt, u"Reference document", session.documentText, kMaxLongField);
    addSection(prompt, u"The candidate's own instructions", session.aiInstructions, kMaxLongField);
    // The section brings its own leading blank lines, and an empty one adds nothing.
    prompt += stories;
    return prompt;
}

QString screenReadingInstruction(const QString &targetLanguage)
{
    const QString language
        = targetLanguage.trimmed().isEmpty() ? QStringLiteral("Python") : targetLanguage.trimmed();
    return QStringLiteral(
        "The screenshot shows a coding problem. Reply with a first line that starts with \"%1\" "
        "followed by the problem in one sentence. Then explain the approach briefly and give a "
        "complete, correct solution in %2 with its time and space complexity.")
        .arg(kProblemLinePrefix, language.left(kMaxShortField));
}

} // namespace lumivale::server
