#include "formatting/InlineFormatter.h"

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

// The length of a span of `rule` at `at`: the delimiter, one or more characters other than
// the delimiter's own, the delimiter again; 0 when there is none. `reach` grows to one past
// the last character the answer depends on (beyond the text when it needs more of it).
qsizetype spanLength(QStringView text, qsizetype at, const SpanRule &rule, qsizetype &reach)
{
    const QStringView delimiter = rule.delimiter;
    reach = qMax(reach, at + delimiter.size());
    if (!text.sliced(at).startsWith(delimiter))
        return 0;
    const qsizetype innerStart = at + delimiter.size();
    qsizetype innerEnd = innerStart;
    while (innerEnd < text.size() && text[innerEnd] != delimiter.front())
        ++innerEnd;
    reach = qMax(reach, innerEnd == text.size() ? text.size() + 1 : innerEnd + delimiter.size());
    if (innerEnd == innerStart || !text.sliced(innerEnd).startsWith(delimiter))
        return 0;
    return innerEnd + delimiter.size() - at;
}

void appendPlain(QList<Span> &spans, QStringView text)
{
    QString plain;
    plain.reserve(text.size());
    for (const QChar c : text) {
        if (c != u'*')
            plain.append(c);
    }
    if (!plain.isEmpty())
        spans.append({ SpanKind::Plain, plain });
}

} // namespace

QList<Span> formatInline(QStringView text, InlineProgress *progress)
{
    // Whatever is appended, the characters before this index keep their meaning; the two
    // after it may yet become (or stop being) a trailing "**".
    const qsizetype seen = text.size();
    const qsizetype settledEnd = seen - 2;
    InlineProgress start;
    if (progress && progress->seen <= seen)
        start = std::move(*progress);
    if (text.endsWith(u"**"))
        text.chop(2);

    QList<Span> spans = start.spans;
    qsizetype plainStart = start.plainStart;
    qsizetype at = start.at;
    qsizetype reach = at;
    InlineProgress settled { {}, plainStart, at, seen };
    qsizetype settledSpans = spans.size();
    const auto settle = [&] {
        if (reach > settledEnd)
            return;
        settled.plainStart = plainStart;
        settled.at = at;
        settledSpans = spans.size();
    };
    while (at < text.size()) {
        settle();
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
        appendPlain(spans, text.sliced(plainStart, at - plainStart));
        const qsizetype delimiterSize = matched->delimiter.size();
        QStringView inner = text.sliced(at + delimiterSize, length - 2 * delimiterSize);
        if (matched->trimmed)
            inner = inner.trimmed();
        // A span of blanks has nothing to draw.
        if (!inner.isEmpty())
            spans.append({ matched->kind, inner.toString() });
        at += length;
        plainStart = at;
    }
    if (progress) {
        settled.spans = settledSpans == spans.size() ? spans : spans.first(settledSpans);
        *progress = std::move(settled);
    }
    appendPlain(spans, text.sliced(plainStart));
    return spans;
}

} // namespace lumivale::formatting
