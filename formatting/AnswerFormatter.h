#pragma once

#include "formatting/AnswerBlock.h"
#include "formatting/InlineFormatter.h"

#include <QStringView>

namespace lumivale::formatting {

// Turns an answer into blocks while it streams in. Every finished line and every closed
// code fence becomes a finished block that later text never touches again; only the
// unfinished tail (the line being written, or a code block whose closing fence has not
// arrived) is formatted again on each append. After any sequence of appends the blocks are
// exactly those of format() on the whole text.
//
// Fences: "```", an optional tag of letters, digits, "_" or "-", a line break, the code,
// "```". The code of a closed fence loses its trailing white space; an open last fence
// shows everything after its first line break, as written so far.
class AnswerFormatter {
public:
    static QList<Block> format(QStringView text);

    // Returns the index of the first block this changed: the blocks before it are as they
    // were, the ones from it on changed or are new. blocks().size() when nothing changed.
    qsizetype append(QStringView more);
    void clear();

    const QString &text() const { return m_text; }
    const QList<Block> &blocks() const { return m_blocks; }
    // The blocks before this index are final; at most one block, the tail, follows them.
    qsizetype finishedCount() const { return m_finished; }

private:
    bool finishLine();
    void updateLine(qsizetype end);
    void updateHeadingTone(Block &heading, QStringView text);
    void updateLineText(Block &line, QStringView text);
    bool closeFence();
    void openFence(qsizetype fenceStart, qsizetype lineEnd);
    void updateTail();
    bool hasOpenLine() const { return !m_inFence && m_blocks.size() > m_finished; }
    void changed(qsizetype row) { m_changedFrom = qMin(m_changedFrom, row); }

    QString m_text;
    QList<Block> m_blocks;
    qsizetype m_finished = 0;
    // Everything before m_parsed is in finished blocks: it is the start of the unfinished
    // line, or of an open fence's code.
    qsizetype m_parsed = 0;
    qsizetype m_searchFrom = 0; // where the look-out for the next line break or closing fence resumes
    bool m_inFence = false;
    // The line being written is formatted again on every append, in place, resuming its
    // inline formatting where the last pass settled.
    qsizetype m_inlineStart = -1;
    InlineStream m_inline;
    bool m_headFinal = false; // the open line's head is settled (LineHead::final)
    qsizetype m_lineEnd = 0; // where the open line ended at the last pass
    qsizetype m_textLength = 0; // the length of its inline text then
    qsizetype m_changedFrom = 0;
};

} // namespace lumivale::formatting
