#pragma once

#include "client/audio/AudioBlockSource.h"
#include "client/audio/BlockSplitter.h"

#include <atomic>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

namespace lumivale::audio {

// Records the monitor of a PulseAudio sink (what the sink plays) at 16000 Hz
// mono float; the server resamples. The stream is pinned to that monitor:
// when the sink goes away the capture ends rather than being moved to some
// other source (which could be the microphone). Blocks are cut on the
// sound server's thread and handed over by signal.
class PulseMonitorCapture : public AudioBlockSource {
    Q_OBJECT
public:
    explicit PulseMonitorCapture(QString sinkName, QObject *parent = nullptr);
    ~PulseMonitorCapture() override;

    Status start() override;
    void stop() override;
    void setMuted(bool muted) override { m_muted = muted; }
    bool isLive() const override { return m_live; }

private:
    static void onContextState(pa_context *context, void *self);
    static void onStreamState(pa_stream *stream, void *self);
    static void onReadable(pa_stream *stream, size_t bytes, void *self);
    Status failure(const char *what);
    void readAvailable();

    QString m_sinkName;
    BlockSplitter m_splitter;
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    std::atomic_bool m_live = false;
    std::atomic_bool m_muted = false;
};

} // namespace lumivale::audio
