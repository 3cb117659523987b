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

void appendPlain(QList<Span> &spans, QStringView text)
{
    if (text.isEmpty())
        return;
    QString plain = text.toString();
    plain.remove(u'*');
    if (!plain.isEmpty())
        spans.append({ SpanKind::Plain, std::move(plain) });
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

    QList<Span> spans;
    spans.reserve(start.spans.size() + 4);
    spans.append(start.spans);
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
