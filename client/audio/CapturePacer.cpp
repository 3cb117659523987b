/*
 * Judges each block by its loudness and answers with a new block count only when the pace changes:
 * relaxed after enough quiet blocks in a row, prompt at the first louder one.
 */
#include "client/audio/CapturePacer.h"

#include <cmath>

namespace lumivale::audio {

namespace {

bool isQuiet(std::span<const float> block)
{
    if (block.empty())
        return true;
    double energy = 0;
    for (const float sample : block)
        energy += double(sample) * sample;
    // Root mean square: samples of 0.1 and -0.1 give 0.1, where a plain average would give 0.
    return std::sqrt(energy / double(block.size())) < CapturePacer::quietRms;
}

} // namespace

std::optional<int> CapturePacer::observe(std::span<const float> block)
{
    if (!isQuiet(block)) {
        m_quietBlocks = 0;
        if (!m_relaxed)
            return std::nullopt;
        m_relaxed = false;
        return promptBlocks;
    }
    if (m_relaxed || ++m_quietBlocks < quietBlocksBeforeRelaxing)
        return std::nullopt;
    m_relaxed = true;
    return relaxedBlocks;
}

void CapturePacer::reset()
{
    m_quietBlocks = 0;
    m_relaxed = false;
}

} // namespace lumivale::audio
