#pragma once

#include "core/Result.h"

#include <QObject>
#include <QVector>

namespace lumivale::audio {

// One captured source (a microphone, the monitor of an output device): mono
// float blocks of blockSize samples at the source's own rate, in capture
// order. Blocks are announced by signal, so a source may capture on a thread
// of its own; receivers on the GUI thread get them queued.
class AudioBlockSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual Status start() = 0;
    virtual void stop() = 0;
    // While muted a started source keeps delivering blocks, of silence.
    virtual void setMuted(bool muted) = 0;
    virtual bool isLive() const = 0;

signals:
    void blockCaptured(const QVector<float> &block, int sampleRate);
    // The source ended by itself (device gone, capture stopped elsewhere);
    // it is no longer live when this is emitted.
    void ended(const QString &reason);
};

} // namespace lumivale::audio
