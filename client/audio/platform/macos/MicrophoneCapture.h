#pragma once

#include "client/audio/AudioBlockSource.h"
#include "client/audio/BlockSplitter.h"

#include <QAudioDevice>
#include <QAudioFormat>

#include <memory>

class QAudioSource;
class QIODevice;

namespace lumivale::audio {

// The default microphone through Qt Multimedia. It asks the device for
// 16000 Hz mono first, so the sound server does the resampling properly;
// a device that refuses is captured at its preferred format and mixed down.
class MicrophoneCapture : public AudioBlockSource {
    Q_OBJECT
public:
    explicit MicrophoneCapture(QObject *parent = nullptr);
    ~MicrophoneCapture() override;

    Status start() override;
    void stop() override;
    void setMuted(bool muted) override { m_muted = muted; }
    bool isLive() const override;

private:
    void readAvailable();

    std::unique_ptr<QAudioSource> m_source;
    QIODevice *m_input = nullptr;
    QAudioFormat m_format;
    QByteArray m_partial;
    BlockSplitter m_splitter;
    bool m_muted = false;
};

} // namespace lumivale::audio
