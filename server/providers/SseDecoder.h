#pragma once

#include <QByteArray>
#include <QList>

namespace lumivale::server {

// Splits a server-sent-events byte stream into the payloads of its "data:"
// lines. Bytes arrive in arbitrary pieces; a line is complete at its "\n".
// Comments, "event:" and other fields are skipped. A line longer than the
// limit marks the stream as overflowed (a garbled or hostile peer).
class SseDecoder {
public:
    explicit SseDecoder(qsizetype maxLineBytes = 1 << 20)
        : m_maxLine(maxLineBytes)
    {
    }

    // The data payloads completed by this piece, in order.
    QList<QByteArray> feed(const QByteArray &bytes);
    // What remains after the stream ended without a final newline.
    QList<QByteArray> finish();
    bool overflowed() const { return m_overflowed; }

private:
    void takeLine(QByteArray line, QList<QByteArray> &out) const;

    QByteArray m_pending;
    qsizetype m_maxLine;
    bool m_overflowed = false;
};

} // namespace lumivale::server
