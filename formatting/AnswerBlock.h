#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace lumivale::formatting {
Q_NAMESPACE

enum class BlockKind {
    Paragraph, // any other line
    Heading, // a line starting with "#"
    Star, // a card led by Situation, Task, Action, Result, Key Takeaway or Recommendation
    Numbered, // "1. text"
    Bullet, // "- text", "* text" or "• text"
    Code, // a fenced code block
};
Q_ENUM_NS(BlockKind)

// The accent a block is drawn in; the palette itself belongs to the theme.
enum class Tone {
    Plain, // white headings, and every block without an accent
    Amber, // Situation, Key Takeaway and Recommendation cards; headings meant to be spoken
    Sky, // Task cards
    Green, // Action cards
    Purple, // Result cards
};
Q_ENUM_NS(Tone)

enum class SpanKind {
    Plain,
    Bold, // bold white text
    Code, // an inline code chip
    Emphasis, // semibold text
};
Q_ENUM_NS(SpanKind)

struct Span {
    SpanKind kind = SpanKind::Plain;
    QString text;

    bool operator==(const Span &) const = default;
};

struct Block {
    BlockKind kind = BlockKind::Paragraph;
    Tone tone = Tone::Plain;
    QString label; // a card's word ("Key takeaway") or a numbered line's number
    QList<Span> spans; // the line's text, formatted inline; empty for code
    QString language; // code only: the fence's tag, or "code" without one
    QString code; // code only
    bool complete = true; // false only for a code block whose closing fence has not arrived yet

    bool operator==(const Block &) const = default;
};

} // namespace lumivale::formatting
