#pragma once

#include <optional>
#include <span>

namespace lumivale::audio {

// How many blocks a sound server may gather before it hands them over. While
// a source is quiet, larger batches mean fewer wake-ups of the capture and
// GUI threads for as long as nobody speaks; the first sound brings single
// blocks back. A source must stay quiet for several seconds before batches
// lengthen, far longer than any pause inside a turn, so the end of speech
// always reaches the service block by block.
class CapturePacer {
public:
    static constexpr int promptBlocks = 1;
    static constexpr int relaxedBlocks = 4;
    // -60 dBFS: below speech and room sound, above digital silence and the
    // hiss of a decent microphone.
    static constexpr float quietRms = 0.001f;
    static constexpr int quietBlocksBeforeRelaxing = 40; // about 5 s

    // Looks at one captured block; returns the batch size to ask for from
    // now on when it changes.
    std::optional<int> observe(std::span<const float> block);
    int blocksPerBatch() const { return m_relaxed ? relaxedBlocks : promptBlocks; }
    void reset();

private:
    int m_quietBlocks = 0;
    bool m_relaxed = false;
};

} // namespace lumivale::audio
