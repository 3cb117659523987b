#include "formatting/InlineFormatter.h"

#include "formatting/StreamText.h"

#include <algorithm>

namespace lumivale::formatting {

namespace {

struct SpanRule {
    SpanKind kind;
    QStringView delimiter;
    bool trimmed;
};

// Tried in this order at every position: a bold span wins over an emphasis span.
constexpr SpanRule spanRules[] = {
    { SpanKind::Bold, u"**", true },
    { SpanKind::Code, u"`", false },
    { SpanKind::Emphasis, u"*", true },
};

// Whether `delimiter` stands at `at`. `reach` grows to one past the last character looked
// at, or beyond the text when the answer needs more of it.
bool delimiterAt(QStringView text, qsizetype at, QStringView delimiter, qsizetype &reach)
{
    for (qsizetype i = 0; i < delimiter.size(); ++i) {
        if (at + i >= text.size()) {
            reach = qMax(reach, text.size() + 1);
            return false;
        }
        reach = qMax(reach, at + i + 1);
        if (text[at + i] != delimiter[i])
            return false;
    }
    return true;
}

// The length of a span of `rule` at `at`: the delimiter, one or more characters other than
// the delimiter's own, the delimiter again; 0 when there is none.
qsizetype spanLength(QStringView text, qsizetype at, const SpanRule &rule, qsizetype &reach)
{
    const QStringView delimiter = rule.delimiter;
    if (!delimiterAt(text, at, delimiter, reach))
        return 0;
    const qsizetype innerStart = at + delimiter.size();
    qsizetype innerEnd = innerStart;
    while (innerEnd < text.size() && text[innerEnd] != delimiter.front())
        ++innerEnd;
    if (innerEnd == innerStart) {
        reach = qMax(reach, innerEnd + 1);
        return 0;
    }
    if (!delimiterAt(text, innerEnd, delimiter, reach))
        return 0;
    return innerEnd + delimiter.size() - at;
}

// Plain text keeps everything but "*": `take` is handed the runs between them.
template <typename Take> void forEachPlainRun(QStringView text, Take take)
{
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype star = indexOfChar(text, u'*', at);
        const qsizetype end = star < 0 ? text.size() : star;
        take(text.sliced(at, end - at));
        at = end + 1;
    }
}

// Returns whether anything was kept.
bool appendPlainText(QString &plain, QStringView text)
{
    const qsizetype sizeBefore = plain.size();
    forEachPlainRun(text, [&](QStringView run) { appendText(plain, run); });
    return plain.size() > sizeBefore;
}

// Rewrites a string from the first character where its new text differs from the old. A
// rescan of a streamed line mostly finds the spans it found before, or the same spans with
// a little more text: comparing first saves copying the line again, and writing into the old
// storage saves allocating it anew.
class TextOverwrite {
public:
    explicit TextOverwrite(QString &text)
        : m_text(text)
    {
    }

    void add(QStringView piece)
    {
        if (!m_differs) {
            const QStringView old = QStringView(m_text).sliced(m_kept);
            const qsizetype same
                = std::mismatch(piece.begin(), piece.end(), old.begin(), old.end()).first - piece.begin();
            m_kept += same;
            if (same == piece.size())
                return;
            m_differs = true;
            m_text.truncate(m_kept);
            piece = piece.sliced(same);
        }
        appendText(m_text, piece);
    }

    // Returns whether the text changed.
    bool finish()
    {
        if (m_differs)
            return true;
        if (m_kept == m_text.size())
            return false;
        m_text.truncate(m_kept);
        return true;
    }

private:
    QString &m_text;
    qsizetype m_kept = 0;
    bool m_differs = false;
};

// Writes a pass's spans over the unsettled ones the last pass left, in place (TextOverwrite).
// Rows beyond the old ones are appended; finish() drops old rows left over.
class SpanWriter {
public:
    SpanWriter(QList<Span> &spans, qsizetype from)
        : m_spans(spans)
        , m_row(from)
        , m_from(from)
    {
    }

    qsizetype written() const { return m_row - m_from; }

    void write(SpanKind kind, QStringView text) { writeSpan(kind, text, 0, false); }

    // Plain text (forEachPlainRun); nothing is written when nothing is kept. Returns whether a
    // span was written. `capacity`: room to give a new span.
    bool writePlain(QStringView text, qsizetype capacity = 0)
    {
        if (std::all_of(text.begin(), text.end(), [](QChar c) { return c == u'*'; }))
            return false;
        writeSpan(SpanKind::Plain, text, capacity, true);
        return true;
    }

    // Returns whether the spans changed.
    bool finish()
    {
        if (m_row < m_spans.size()) {
            m_spans.resize(m_row);
            m_changed = true;
        }
        return m_changed;
    }

private:
    void writeSpan(SpanKind kind, QStringView text, qsizetype capacity, bool dropStars)
    {
        if (m_row == m_spans.size()) {
            m_spans.emplaceBack().text.reserve(qMax(text.size(), capacity));
            m_spans.last().kind = kind;
            m_changed = true;
        }
        Span &span = m_spans[m_row++];
        if (span.kind != kind) {
            span.kind = kind;
            m_changed = true;
        }
        TextOverwrite overwrite(span.text);
        if (dropStars)
            forEachPlainRun(text, [&](QStringView run) { overwrite.add(run); });
        else
            overwrite.add(text);
        if (overwrite.finish())
            m_changed = true;
    }

    QList<Span> &m_spans;
    qsizetype m_row;
    const qsizetype m_from;
    bool m_changed = false;
};

} // namespace

bool InlineStream::rescan(QStringView text, QList<Span> &spans, bool open)
{
    // Whatever is appended, the characters before this index keep their meaning; the two
    // after it may yet become (or stop being) a trailing "**".
    const qsizetype seen = text.size();
    const qsizetype settledEnd = seen - 2;
    if (seen < m_seen) {
        m_settledSpans = m_plainStart = m_at = 0;
        m_trailingPlainStart = -1;
    }
    m_seen = seen;
    if (seen >= 2 && text[seen - 1] == u'*' && text[seen - 2] == u'*')
        text.chop(2);

    SpanWriter writer(spans, m_settledSpans);
    qsizetype plainStart = m_plainStart;
    qsizetype at = m_at;
    qsizetype reach = at;
    qsizetype settledPlainStart = plainStart;
    qsizetype settledAt = at;
    qsizetype settledFresh = 0;
    const auto settle = [&] {
        if (reach > settledEnd)
            return;
        settledPlainStart = plainStart;
        settledAt = at;
        settledFresh = writer.written();
    };
    while (at < text.size()) {
        settle();
        if (text[at] != u'*' && text[at] != u'`') {
            reach = qMax(reach, at + 1);
            ++at;
            continue;
        }
        qsizetype length = 0;
        const SpanRule *matched = nullptr;
        for (const SpanRule &rule : spanRules) {
            length = spanLength(text, at, rule, reach);
            if (length > 0) {
                matched = &rule;
                break;
            }
        }
        if (!matched) {
            ++at;
            continue;
        }
        writer.writePlain(text.sliced(plainStart, at - plainStart));
        const qsizetype delimiterSize = matched->delimiter.size();
        QStringView inner = text.sliced(at + delimiterSize, length - 2 * delimiterSize);
        if (matched->trimmed)
            inner = inner.trimmed();
        // A span of blanks has nothing to draw.
        if (!inner.isEmpty())
            writer.write(matched->kind, inner);
        at += length;
        plainStart = at;
    }
    bool changed = false;
    bool endsInPlain = true;
    if (writer.written() == 0 && m_trailingPlainStart == plainStart && spans.size() == m_settledSpans + 1) {
        // The common refresh: the line's last plain text only grew. Extending it in place keeps
        // a refresh from copying the whole run again. What lies before m_trailingEnd is in it
        // already; a text that shrank lost only the "*" of a trailing "**", never shown.
        if (text.size() > m_trailingEnd)
            changed = appendPlainText(spans.last().text, text.sliced(m_trailingEnd));
    } else {
        endsInPlain = writer.writePlain(text.sliced(plainStart), open ? lineCapacity : 0);
        changed = writer.finish();
    }
    // Spans settled in this pass may precede the trailing plain text: once they are all
    // settled, the next token can extend it without a rescan (extendsPlainOnly in the header).
    m_trailingPlainStart = endsInPlain ? plainStart : -1;
    m_trailingEnd = text.size();
    m_settledSpans += settledFresh;
    m_plainStart = settledPlainStart;
    m_at = settledAt;
    return changed;
}

} // namespace lumivale::formatting
