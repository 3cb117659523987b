#pragma once

#include <QList>
#include <QString>

namespace lumivale::server {

// One line of a saved transcript, as the HUD writes it:
// "[14:05] Interviewer: text" (time optional).
struct TranscriptLine {
    enum class Speaker { Unknown, You, Interviewer, Screen, Other };

    QString time; // "14:05", empty when the line has none
    QString speakerName; // as written; empty when the line names nobody
    Speaker speaker = Speaker::Unknown;
    QString text;
};

// The lines of a transcript with their speakers told apart. A line that
// names nobody keeps its whole text; blank lines are dropped.
QList<TranscriptLine> transcriptLines(const QString &transcript);

} // namespace lumivale::server
