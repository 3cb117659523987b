#include "formatting/AnswerFormatter.h"

#include "formatting/LineFormatter.h"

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

void AnswerFormatter::append(QStringView more)
{
    if (more.isEmpty())
        return;
    m_text.append(more);
    // A line's tail is formatted afresh; an open fence's block only grows (updateTail).
    if (!m_inFence && m_blocks.size() > m_finished)
        m_blocks.removeLast();
    while (m_inFence ? closeFence() : finishLine()) { }
    updateTail();
}

bool AnswerFormatter::finishLine()
{
    const qsizetype lineEnd = m_text.indexOf(u'\n', m_searchFrom);
    if (lineEnd < 0) {
        m_searchFrom = m_text.size();
        return false;
    }
    const qsizetype fenceStart = openingFence(m_text, m_parsed, lineEnd);
    finish(formatLineUpTo(fenceStart < 0 ? lineEnd : fenceStart));
    if (fenceStart >= 0)
        openFence(fenceStart, lineEnd);
    m_parsed = m_searchFrom = lineEnd + 1;
    return true;
}

std::optional<Block> AnswerFormatter::formatLineUpTo(qsizetype end)
{
    std::optional<LineHead> head = lineHead(QStringView(m_text).sliced(m_parsed, end - m_parsed));
    if (!head)
        return std::nullopt;
    const qsizetype inlineStart = head->text.data() - m_text.constData();
    if (inlineStart != m_inlineStart) {
        m_inlineStart = inlineStart;
        m_inlineProgress = {};
    }
    return lineBlock(std::move(*head), &m_inlineProgress);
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
    const qsizetype fenceEnd = m_text.indexOf(fenceMark, m_searchFrom);
    if (fenceEnd < 0) {
        // The mark may straddle this append and the next.
        m_searchFrom = qMax(m_parsed, m_text.size() - (fenceMark.size() - 1));
        return false;
    }
    Block &code = m_blocks.last();
    code.code = trimmedEnd(QStringView(m_text).sliced(m_parsed, fenceEnd - m_parsed)).toString();
    code.complete = true;
    m_finished = m_blocks.size();
    m_inFence = false;
    m_parsed = m_searchFrom = fenceEnd + fenceMark.size();
    return true;
}

void AnswerFormatter::finish(std::optional<Block> block)
{
    if (!block)
        return;
    m_blocks.append(std::move(*block));
    m_finished = m_blocks.size();
}

void AnswerFormatter::updateTail()
{
    if (m_inFence) {
        QString &code = m_blocks.last().code;
        code.append(QStringView(m_text).sliced(m_parsed + code.size()));
    } else if (auto tail = formatLineUpTo(m_text.size())) {
        m_blocks.append(std::move(*tail));
    }
}

} // namespace lumivale::formatting
