/*
 * Collects bytes until a newline completes a line, and keeps the unfinished rest for the next
 * feed(). Once overflowed, a decoder returns nothing more.
 */
#include "server/providers/SseDecoder.h"

namespace lumivale::server {

QList<QByteArray> SseDecoder::feed(const QByteArray &bytes)
{
    QList<QByteArray> out;
    if (m_overflowed)
        return out;
    m_pending.append(bytes);
    qsizetype start = 0;
    for (qsizetype nl = m_pending.indexOf('\n', start); nl >= 0; nl = m_pending.indexOf('\n', start)) {
        takeLine(m_pending.mid(start, nl - start), out);
        start = nl + 1;
    }
    m_pending.remove(0, start);
    // Measured after complete lines are removed, so many short lines in one piece do not add up to
    // an overflow.
    if (m_pending.size() > m_maxLine) {
        m_overflowed = true;
        m_pending.clear();
    }
    return out;
}

QList<QByteArray> SseDecoder::finish()
{
    QList<QByteArray> out;
    if (!m_overflowed && !m_pending.isEmpty())
        takeLine(std::exchange(m_pending, {}), out);
    return out;
}

void SseDecoder::takeLine(QByteArray line, QList<QByteArray> &out) const
{
    if (line.endsWith('\r'))
        line.chop(1);
    if (!line.startsWith("data:"))
        return;
    line.remove(0, 5);
    // Only one blank belongs to the field syntax: "data:  x" yields " x".
    if (line.startsWith(' '))
        line.remove(0, 1);
    out.append(line);
}

} // namespace lumivale::server
