#include "server/realtime/GroundingPrompt.h"

#include "server/store/SessionRecordRow.h"

namespace lumivale::server {

namespace {

constexpr qsizetype kMaxShortField = 300;
constexpr qsizetype kMaxLongField = 12000;

void addSection(QString &prompt, QStringView title, const QString &text, qsizetype maxChars)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    prompt += QStringLiteral("\n\n") + title.toString() + QStringLiteral(":\n") + trimmed.left(maxChars);
}

} // namespace

QString groundingPrompt(const SessionRecordRow &session, const QString &language)
{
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
    addSection(prompt, u"Role applied for", session.role, kMaxShortField);
    addSection(prompt, u"Company", session.companyName, kMaxShortField);
    addSection(prompt, u"Job description", session.jobDescription, kMaxLongField);
    addSection(prompt, u"Candidate's resume", session.resumeText, kMaxLongField);
    addSection(prompt, u"Reference document", session.documentText, kMaxLongField);
    addSection(prompt, u"The candidate's own instructions", session.aiInstructions, kMaxLongField);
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
