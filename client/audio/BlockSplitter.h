#pragma once

#include "client/audio/SampleConversion.h"

#include <QVector>

#include <functional>
#include <span>

namespace lumivale::audio {

// Cuts a stream of samples, delivered in pieces of any size, into blocks of
// exactly blockSize samples, in order.
class BlockSplitter {
public:
    using BlockHandler = std::function<void(const QVector<float> &block)>;
    explicit BlockSplitter(BlockHandler handler);

    void push(std::span<const float> samples);
    void reset() { m_pending.clear(); }

private:
    BlockHandler m_handler;
    QVector<float> m_pending;
};

} // namespace lumivale::audio
