#include "formatting/AnswerFormatter.h"

#include "formatting/LineFormatter.h"
#include "formatting/StreamText.h"

namespace lumivale::formatting {

namespace {

constexpr QStringView fenceMark = u"```";

bool isTagCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'
        || c == u'-';
}

QStringView trimmedEnd(QStringView text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

// Where the fence opened by this line starts, or -1. A tag cannot hold a backtick or a
// blank, so the only candidate is the mark right before the line's run of tag characters.
qsizetype openingFence(QStringView text, qsizetype lineStart, qsizetype lineEnd)
{
    qsizetype tagStart = lineEnd;
    while (tagStart > lineStart && isTagCharacter(text[tagStart - 1]))
        --tagStart;
    const qsizetype fenceStart = tagStart - fenceMark.size();
    if (fenceStart < lineStart || text.sliced(fenceStart, fenceMark.size()) != fenceMark)
        return -1;
    return fenceStart;
}

} // namespace

QList<Block> AnswerFormatter::format(QStringView text)
{
    AnswerFormatter formatter;
    formatter.append(text);
    return formatter.blocks();
}

void AnswerFormatter::clear()
{
    *this = {};
}

qsizetype AnswerFormatter::append(QStringView more)
{
    m_changedFrom = m_blocks.size();
    if (more.isEmpty())
        return m_changedFrom;
    // Outside code, the text before this append has been looked through for line breaks, so
    // a token without one, as most are, finishes nothing.
    const bool breaksLine = appendTextHolding(m_text, more, u'\n');
    if (m_inFence || breaksLine) {
        while (m_inFence ? closeFence() : finishLine()) { }
    } else {
        m_searchFrom = m_text.size();
    }
    updateTail();
    return qMin(m_changedFrom, m_blocks.size());
}

bool AnswerFormatter::finishLine()
{
    const qsizetype lineEnd = indexOfChar(m_text, u'\n', m_searchFrom);
    if (lineEnd < 0) {
        m_searchFrom = m_text.size();
        return false;
    }
    const qsizetype fenceStart = openingFence(m_text, m_parsed, lineEnd);
    updateLine(fenceStart < 0 ? lineEnd : fenceStart);
    m_finished = m_blocks.size();
    m_headFinal = false;
    m_lineEnd = 0;
    if (fenceStart >= 0)
        openFence(fenceStart, lineEnd);
    m_parsed = m_searchFrom = lineEnd + 1;
    return true;
}

// Brings the open line's block up to date with the line's text up to `end`. The block is
// edited rather than rebuilt, and once the line's head is final only its text is looked at,
// so that a refresh inside a long line costs what it adds.
void AnswerFormatter::updateLine(qsizetype end)
{
    const bool grows = end >= m_lineEnd;
    m_lineEnd = end;
    if (m_headFinal && grows && hasOpenLine()) {
        // The text ends in a non-blank already seen, so this stops inside it.
        qsizetype textEnd = end;
        while (m_text[textEnd - 1].isSpace())
            --textEnd;
        const QStringView text = QStringView(m_text).sliced(m_inlineStart, textEnd - m_inlineStart);
        Block &block = m_blocks.last();
        if (block.kind == BlockKind::Heading && block.tone == Tone::Plain)
            updateHeadingTone(block, text);
        m_textLength = text.size();
        updateLineText(block, text);
        return;
    }
    std::optional<LineHead> head = lineHead(QStringView(m_text).sliced(m_parsed, end - m_parsed));
    if (!head) {
        // Only the text before an opening fence can turn blank: "```py" was a paragraph.
        if (hasOpenLine()) {
            m_blocks.removeLast();
            changed(m_blocks.size());
        }
        return;
    }
    if (!hasOpenLine()) {
        m_blocks.emplaceBack();
        m_inlineStart = -1;
    }
    Block &block = m_blocks.last();
    if (block.kind != head->kind || block.tone != head->tone || block.label != head->label) {
        block.kind = head->kind;
        block.tone = head->tone;
        block.label = std::move(head->label);
        changed(m_blocks.size() - 1);
    }
    m_headFinal = head->final;
    m_textLength = head->text.size();
    const qsizetype inlineStart = head->text.data() - m_text.constData();
    if (inlineStart != m_inlineStart) {
        m_inlineStart = inlineStart;
        m_inline = {};
    }
    updateLineText(block, head->text);
}

// A plain heading turns amber once it says "spoken" or "say this"; only a match that ends in
// what was appended since the last pass can be new.
void AnswerFormatter::updateHeadingTone(Block &heading, QStringView text)
{
    if (asksToBeSpoken(text.sliced(qMax(0, m_textLength - (spokenWordsLength - 1))))) {
        heading.tone = Tone::Amber;
        changed(m_blocks.size() - 1);
    }
}

void AnswerFormatter::updateLineText(Block &line, QStringView text)
{
    // Until a line break ends it, the line is the text's tail and grows with the next append.
    const bool open = m_lineEnd == m_text.size();
    if (m_inline.update(text, line.spans, open))
        changed(m_blocks.size() - 1);
}

void AnswerFormatter::openFence(qsizetype fenceStart, qsizetype lineEnd)
{
    const qsizetype tagStart = fenceStart + fenceMark.size();
    Block code;
    code.kind = BlockKind::Code;
    code.language = tagStart < lineEnd ? m_text.sliced(tagStart, lineEnd - tagStart) : QStringLiteral("code");
    code.complete = false;
    m_blocks.append(code);
    m_inFence = true;
}

bool AnswerFormatter::closeFence()
{
    const qsizetype fenceEnd = indexOfMark(m_text, fenceMark, m_searchFrom);
    if (fenceEnd < 0) {
        // The mark may straddle this append and the next.
        m_searchFrom = qMax(m_parsed, m_text.size() - (fenceMark.size() - 1));
        return false;
    }
    Block &code = m_blocks.last();
    changed(m_blocks.size() - 1);
    code.code = trimmedEnd(QStringView(m_text).sliced(m_parsed, fenceEnd - m_parsed)).toString();
    code.complete = true;
    m_finished = m_blocks.size();
    m_inFence = false;
    m_parsed = m_searchFrom = fenceEnd + fenceMark.size();
    return true;
}

void AnswerFormatter::updateTail()
{
    if (!m_inFence) {
        updateLine(m_text.size());
        return;
    }
    QString &code = m_blocks.last().code;
    const QStringView added = QStringView(m_text).sliced(m_parsed + code.size());
    if (added.isEmpty())
        return;
    appendText(code, added);
    changed(m_blocks.size() - 1);
}

} // namespace lumivale::formatting
