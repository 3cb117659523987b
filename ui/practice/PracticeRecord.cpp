/*
 * Holds the fixed texts and the formatting rules of a practice session: fallback questions,
 * general tips, the tone of a score and the transcript. They are free functions without shared
 * state; PracticeSession uses them for its first deck, for the colour of a score and for what it
 * sends on exit.
 */
#include "ui/practice/PracticeRecord.h"

namespace lumivale::practice {

QStringList defaultQuestions()
{
    return {
        QStringLiteral("Can you describe a challenging architectural or technical project you led recently?"),
        QStringLiteral(
            "Tell me about a time you had to diagnose and resolve a severe production outage under "
            "high pressure."),
        QStringLiteral(
            "How do you approach performance optimization, caching strategies, and latency reduction "
            "in distributed systems?"),
        QStringLiteral(
            "Describe a situation where you had a strong technical disagreement with a team member. "
            "How did you resolve it?"),
        QStringLiteral("Why are you particularly interested in excelling in this engineering role?"),
    };
}

QStringList generalTips()
{
    return {
        QStringLiteral("Structure your answer with the STAR methodology."),
        QStringLiteral("Emphasize your individual engineering decisions."),
        QStringLiteral("Add 1-2 quantified metrics for higher impact."),
    };
}

QString scoreTone(double score)
{
    // The bounds are inclusive and tested from the top down: 8.5 is green, 8.4 falls through to
    // amber, 6.9 to rose.
    if (score >= 8.5)
        return QStringLiteral("green");
    if (score >= 7.0)
        return QStringLiteral("amber");
    return QStringLiteral("rose");
}

QString practiceTranscript(const QList<PracticeResult> &results)
{
    QStringList blocks;
    for (const PracticeResult &result : results) {
        QString block = QStringLiteral("Interviewer: ") + result.question + QStringLiteral("\nCandidate: ")
            + result.answer;
        // An answer without feedback gets no score line, even when it has a score.
        if (!result.feedback.isEmpty()) {
            // A score of 0 reads as none: the portal has always shown it so. No
            // scale after "N/A": "N/A/10" reads as a fraction of nothing.
            const QString score = result.score && *result.score != 0.0
                ? QString::number(*result.score) + QStringLiteral("/10")
                : QStringLiteral("N/A");
            block += QStringLiteral("\n[Feedback - Score ") + score + QStringLiteral("]: ") + result.feedback;
        }
        blocks.append(block);
    }
    // The blank line goes only between blocks: one result has none after it, and an empty list
    // gives an empty string.
    return blocks.join(QStringLiteral("\n\n"));
}

} // namespace lumivale::practice
