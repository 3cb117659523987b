/*
 * Links the session's answer signals straight to the block model, and links them again whenever
 * either end is replaced.
 */
#include "ui/live/LiveAnswerFeed.h"

namespace lumivale {

// The connections run between the session and the blocks, so Qt would not drop them when the feed
// goes.
LiveAnswerFeed::~LiveAnswerFeed()
{
    disconnect(m_grew);
    disconnect(m_replaced);
}

void LiveAnswerFeed::setSession(realtime::RealAudioSession *session)
{
    if (m_session == session)
        return;
    m_session = session;
    connectEnds();
    emit sessionChanged();
}

void LiveAnswerFeed::setBlocks(formatting::AnswerBlockModel *blocks)
{
    if (m_blocks == blocks)
        return;
    m_blocks = blocks;
    connectEnds();
    emit blocksChanged();
}

void LiveAnswerFeed::connectEnds()
{
    // Old links go first; otherwise setting an end again could append each new tail twice.
    disconnect(m_grew);
    disconnect(m_replaced);
    if (!m_session || !m_blocks)
        return;
    // The blocks start from the answer shown now; from then on they only hear of changes.
    m_blocks->reset(m_session->fullAnswer());
    m_grew = connect(
        m_session, &realtime::RealAudioSession::answerGrew, m_blocks, &formatting::AnswerBlockModel::append);
    m_replaced = connect(m_session, &realtime::RealAudioSession::answerReplaced, m_blocks,
        &formatting::AnswerBlockModel::reset);
}

} // namespace lumivale
