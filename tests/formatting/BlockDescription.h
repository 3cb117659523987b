/*
 * Turns parsed blocks into short strings, so that tests can state an expected block as text and
 * compare whole lists of them. The list overload calls the single-block one for each block in
 * order, and that one takes the lower-cased names of kinds and tones from Qt's meta-object data.
 */
#pragma once

#include "formatting/AnswerBlock.h"

#include <QMetaEnum>
#include <QStringList>

// One line per block, readable in a failed comparison: "star green Action: s taken",
// "open code cpp: int a;\n", spans other than plain text as b{bold}, c{code}, e{emphasis}.
namespace block_description {

// Needs an enum registered with the meta-object system; a value without a key gives an empty name.
template <typename Enum> QString enumName(Enum value)
{
    return QString::fromLatin1(QMetaEnum::fromType<Enum>().valueToKey(int(value))).toLower();
}

inline QString describe(const lumivale::formatting::Block &block)
{
    using namespace lumivale::formatting;
    if (block.kind == BlockKind::Code) {
        QString code = block.code;
        // A real line break becomes a visible backslash and n, which keeps the block on one line.
        code.replace(u'\n', QStringLiteral("\\n"));
        return (block.complete ? QString() : QStringLiteral("open ")) + QStringLiteral("code ")
            + block.language + QStringLiteral(": ") + code;
    }
    QString text = enumName(block.kind);
    // A plain tone goes unwritten: "heading: Overview", but "heading amber: Say this".
    if (block.tone != Tone::Plain)
        text += u' ' + enumName(block.tone);
    if (!block.label.isEmpty())
        text += u' ' + block.label;
    text += QStringLiteral(": ");
    for (const Span &span : block.spans) {
        switch (span.kind) {
        case SpanKind::Plain:
            text += span.text;
            break;
        case SpanKind::Bold:
            text += QStringLiteral("b{%1}").arg(span.text);
            break;
        case SpanKind::Code:
            text += QStringLiteral("c{%1}").arg(span.text);
            break;
        case SpanKind::Emphasis:
            text += QStringLiteral("e{%1}").arg(span.text);
            break;
        }
    }
    return text;
}

inline QStringList describe(const QList<lumivale::formatting::Block> &blocks)
{
    QStringList lines;
    for (const auto &block : blocks)
        lines.append(describe(block));
    return lines;
}

} // namespace block_description
