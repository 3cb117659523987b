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
// the delimiter's own, the delimiter again. 0 when there is none.
qsizetype spanLength(QStringView text, qsizetype at, const SpanRule &rule)
{
    const QStringView delimiter = rule.delimiter;
    if (!text.sliced(at).startsWith(delimiter))
        return 0;
    const qsizetype innerStart = at + delimiter.size();
    qsizetype innerEnd = innerStart;
    while (innerEnd < text.size() && text[innerEnd] != delimiter.front())
        ++innerEnd;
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

QList<Span> formatInline(QStringView text)
{
    if (text.endsWith(u"**"))
        text.chop(2);

    QList<Span> spans;
    qsizetype plainStart = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype length = 0;
        const SpanRule *matched = nullptr;
        for (const SpanRule &rule : spanRules) {
            length = spanLength(text, at, rule);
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
    appendPlain(spans, text.sliced(plainStart));
    return spans;
}

} // namespace lumivale::formatting
