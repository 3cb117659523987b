/*
 * Builds a Markdown document from one session row by appending its parts in a fixed order to a
 * single string. Short values are squeezed onto one line so they stay inside their heading or
 * bullet, long plain texts are fenced, and answers and notes are inserted with only their outer
 * whitespace trimmed. Parts without content get an italic placeholder, so the headings stay the
 * same for every session.
 */
#include "server/portal/SessionMarkdown.h"

#include "server/store/SessionRecordRow.h"

#include <QJsonObject>
#include <QRegularExpression>

namespace lumivale::server {

namespace {

// A fence longer than any run of backticks inside, so the text cannot close it.
QString fenced(const QString &text)
{
    static const QRegularExpression ticks(QStringLiteral("`+"));
    qsizetype longest = 0;
    for (auto it = ticks.globalMatch(text); it.hasNext();)
        longest = std::max(longest, it.next().capturedLength());
    // Three backticks are the least a fence needs. Text whose longest run is three gets a fence of
    // four, and text without backticks gets three.
    const QString fence(std::max<qsizetype>(3, longest + 1), QLatin1Char('`'));
    return fence + QLatin1Char('\n') + text.trimmed() + QLatin1Char('\n') + fence + QLatin1Char('\n');
}

// A line break in a title would end the heading early and turn the rest into body text;
// simplified() makes each run of whitespace one space.
QString oneLine(const QString &text)
{
    return text.simplified();
}

QString section(const QString &title, const QString &text, const QString &whenEmpty)
{
    return QStringLiteral("\n## %1\n\n").arg(title)
        + (text.trimmed().isEmpty() ? QStringLiteral("_%1_\n").arg(whenEmpty) : fenced(text));
}

} // namespace

QString durationText(qint64 seconds)
{
    // Negative input counts as zero and gives "0 s". With hours present the seconds are dropped,
    // not rounded: 3725 gives 1 hour, 62 % 60 = 2 minutes, and prints "1 h 02 min".
    seconds = std::max<qint64>(0, seconds);
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 % 60;
    const qint64 rest = seconds % 60;
    if (hours > 0)
        return QStringLiteral("%1 h %2 min").arg(hours).arg(minutes, 2, 10, QLatin1Char('0'));
    if (minutes > 0)
        return QStringLiteral("%1 min %2 s").arg(minutes).arg(rest, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1 s").arg(rest);
}

QString sessionMarkdown(const SessionRecordRow &s)
{
    QString md = QStringLiteral("# %1\n\n").arg(oneLine(s.title));
    // Passing all values in one arg() call fills the places in a single pass, so a company name
    // containing "%2" is not expanded again.
    md += QStringLiteral("- Company: %1\n- Role: %2\n- Created: %3\n- Status: %4\n- Duration: %5\n")
              .arg(oneLine(s.companyName), oneLine(s.role), s.createdAt, s.status,
                  durationText(s.durationSeconds));
    if (!s.jobLink.trimmed().isEmpty())
        md += QStringLiteral("- Job link: <%1>\n").arg(oneLine(s.jobLink));
    md += section(QStringLiteral("Job description"), s.jobDescription, QStringLiteral("None."));
    md += section(QStringLiteral("Transcript"), s.transcript, QStringLiteral("No transcript was saved."));
    md += QStringLiteral("\n## Suggestions\n");
    if (s.aiSuggestions.isEmpty())
        md += QStringLiteral("\n_None._\n");
    for (const QJsonValue &value : s.aiSuggestions) {
        const QJsonObject entry = value.toObject();
        md += QStringLiteral("\n### %1\n\n").arg(oneLine(entry.value("question").toString()));
        // Keeps only parts with a visible character, so a missing source or latency leaves no
        // stray separator.
        const QStringList origin
            = QStringList { entry.value("source").toString(), entry.value("latency").toString() }.filter(
                QRegularExpression(QStringLiteral("\\S")));
        if (!origin.isEmpty())
            md += QStringLiteral("_%1_\n\n").arg(oneLine(origin.join(QStringLiteral(" · "))));
        // Answers and notes are written in Markdown already.
        md += entry.value("answer").toString().trimmed() + QLatin1Char('\n');
    }
    md += QStringLiteral("\n## Notes\n\n");
    // Notes are printed only in the "ready" state; otherwise the status word itself goes into the
    // sentence, so "failed" reads "Notes failed."
    if (s.notesStatus == u"ready" && !s.notes.trimmed().isEmpty())
        md += s.notes.trimmed() + QLatin1Char('\n');
    else
        md += s.notesStatus.isEmpty() ? QStringLiteral("_No notes were requested._\n")
                                      : QStringLiteral("_Notes %1._\n").arg(s.notesStatus);
    return md;
}

} // namespace lumivale::server
