/*
 * Fills one buffer and hands it on each time it holds blockSize samples; what is left over waits
 * for the next push(), or is discarded by reset().
 */
#include "client/audio/BlockSplitter.h"

#include <algorithm>

namespace lumivale::audio {

BlockSplitter::BlockSplitter(BlockHandler handler)
    : m_handler(std::move(handler))
{
    m_pending.reserve(blockSize);
}

void BlockSplitter::push(std::span<const float> samples)
{
    while (!samples.empty()) {
        const auto take = std::min<size_t>(samples.size(), size_t(blockSize - m_pending.size()));
        const qsizetype filled = m_pending.size();
        m_pending.resize(filled + qsizetype(take));
        std::copy_n(samples.begin(), take, m_pending.begin() + filled);
        samples = samples.subspan(take);
        if (m_pending.size() == blockSize) {
            // A handler that needs the block later must copy it: the buffer is emptied right
            // after.
            m_handler(m_pending);
            m_pending.clear();
        }
    }
}

} // namespace lumivale::audio
