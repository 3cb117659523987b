/*
 * Turns formatted blocks into one string of markup, in list order. A block's kind picks the
 * template, which is filled from its spans, label or code. The tone adds a class to headings and
 * cards alone, and a code block still waiting for its closing fence is written like a finished
 * one.
 */
#include "formatting/AnswerHtml.h"

namespace lumivale::formatting {

namespace {

// The leading space lets the result follow a class name directly: "answer-card" with Amber becomes
// "answer-card tone-amber", and Plain adds nothing.
QString toneClass(Tone tone)
{
    switch (tone) {
    case Tone::Plain:
        return {};
    case Tone::Amber:
        return QStringLiteral(" tone-amber");
    case Tone::Sky:
        return QStringLiteral(" tone-sky");
    case Tone::Green:
        return QStringLiteral(" tone-green");
    case Tone::Purple:
        return QStringLiteral(" tone-purple");
    }
    return {};
}

QString spansHtml(const QList<Span> &spans)
{
    QString html;
    for (const Span &span : spans) {
        // Escaping comes before the tags are added, so angle brackets in the answer show as text
        // and only the tags written here act as markup.
        const QString text = span.text.toHtmlEscaped();
        switch (span.kind) {
        case SpanKind::Plain:
            html += text;
            break;
        case SpanKind::Bold:
            html += QStringLiteral("<strong>%1</strong>").arg(text);
            break;
        case SpanKind::Code:
            html += QStringLiteral("<code>%1</code>").arg(text);
            break;
        case SpanKind::Emphasis:
            html += QStringLiteral("<em>%1</em>").arg(text);
            break;
        }
    }
    return html;
}

QString blockHtml(const Block &block)
{
    const QString tone = toneClass(block.tone);
    const QString label = block.label.toHtmlEscaped();
    switch (block.kind) {
    case BlockKind::Paragraph:
        return QStringLiteral("<p class=\"answer-paragraph\">%1</p>\n").arg(spansHtml(block.spans));
    case BlockKind::Heading:
        return QStringLiteral("<h3 class=\"answer-heading%1\">%2</h3>\n").arg(tone, spansHtml(block.spans));
    case BlockKind::Star:
        // One arg() call with all three values fills the places in a single pass, so a "%3" inside
        // the label stays as written.
        return QStringLiteral(
            "<div class=\"answer-card%1\"><span class=\"answer-badge\">%2</span><p>%3</p></div>\n")
            .arg(tone, label.toUpper(), spansHtml(block.spans));
    case BlockKind::Numbered:
        return QStringLiteral(
            "<div class=\"answer-numbered\"><span class=\"answer-number\">%1</span><p>%2</p></div>\n")
            .arg(label, spansHtml(block.spans));
    case BlockKind::Bullet:
        return QStringLiteral("<div class=\"answer-bullet\"><p>%1</p></div>\n").arg(spansHtml(block.spans));
    case BlockKind::Code:
        return QStringLiteral(
            "<figure class=\"answer-code\"><figcaption>%1</figcaption><pre><code>%2</code></pre></figure>\n")
            .arg(block.language.toUpper().toHtmlEscaped(), block.code.toHtmlEscaped());
    }
    // With no default case above, the compiler can warn when a new kind is left out of the switch.
    return {};
}

} // namespace

QString answerHtml(const QList<Block> &blocks)
{
    QString html;
    for (const Block &block : blocks)
        html += blockHtml(block);
    return html;
}

} // namespace lumivale::formatting
