#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace lumivale::practice {

// One answered question of a practice session, as it is saved to the portal.
// The score is absent when the answer was never scored (not evaluated, the
// evaluation carried no score, or the service did not answer): it is saved
// as "N/A", never as a number the user did not earn.
struct PracticeResult {
    QString question;
    QString answer;
    std::optional<double> score;
    QString feedback;
};

// The deck shown until the service answers, and whenever it cannot.
QStringList defaultQuestions();

// The coaching tips offered, labelled as general, when no evaluation came.
QStringList generalTips();

// "green" from 8.5, "amber" from 7, else "rose".
QString scoreTone(double score);

// The transcript the portal keeps: per result "Interviewer: …", "Candidate: …"
// and, when it has feedback, "[Feedback - Score S/10]: …" ("Score N/A" when
// unscored); blocks apart by a blank line.
QString practiceTranscript(const QList<PracticeResult> &results);

} // namespace lumivale::practice
