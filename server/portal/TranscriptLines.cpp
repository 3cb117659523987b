/*
 * Splits a saved transcript into lines and takes each apart into time, speaker and text. One
 * pattern with optional time and name parts does the split, then a word count undoes false names,
 * and the remaining name is mapped to a speaker kind.
 */
#include "server/portal/TranscriptLines.h"

#include <QRegularExpression>

namespace lumivale::server {

namespace {

// Ignores case, and any name not listed becomes Other; Unknown is left for lines without a name.
TranscriptLine::Speaker speakerOf(const QString &name)
{
    const QString key = name.toLower();
    if (key == u"you" || key == u"candidate" || key == u"me")
        return TranscriptLine::Speaker::You;
    if (key == u"interviewer")
        return TranscriptLine::Speaker::Interviewer;
    if (key == u"screen")
        return TranscriptLine::Speaker::Screen;
    return TranscriptLine::Speaker::Other;
}

} // namespace

QList<TranscriptLine> transcriptLines(const QString &transcript)
{
    // A speaker's name is short and holds no colon or bracket.
    static const QRegularExpression shape(
        QStringLiteral(R"(^(?:\[(\d{1,2}:\d{2}(?::\d{2})?)\]\s*)?(?:([^:\[\]]{1,32}?):\s+)?(.*)$)"));
    QList<TranscriptLine> lines;
    for (const QString &raw : transcript.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // A name needs whitespace after its colon, so "at 10:30 today" stays text in full.
        const auto match = shape.match(line);
        TranscriptLine out;
        out.time = match.captured(1);
        out.speakerName = match.captured(2).trimmed();
        out.text = match.captured(3).trimmed();
        // A "speaker" of many words is the start of a sentence, not a name.
        if (out.speakerName.count(QLatin1Char(' ')) > 2) {
            out.text = out.speakerName + QStringLiteral(": ") + out.text;
            out.speakerName.clear();
        }
        out.speaker
            = out.speakerName.isEmpty() ? TranscriptLine::Speaker::Unknown : speakerOf(out.speakerName);
        lines.append(out);
    }
    return lines;
}

} // namespace lumivale::server
