#pragma once

#include <QString>

namespace lumivale::server {

struct SessionRecordRow;

// The system prompt that grounds every answer of one connection in its
// session: role, company, job description, resume and document text,
// language and the user's own instructions. Long texts are cut so that one
// prompt stays within what a model accepts.
QString groundingPrompt(const SessionRecordRow &session, const QString &language);

// The instruction that goes with a screenshot: its answer's first line names
// the problem, which the socket announces before the solution.
QString screenReadingInstruction(const QString &targetLanguage);
inline constexpr QStringView kProblemLinePrefix = u"PROBLEM:";

} // namespace lumivale::server
