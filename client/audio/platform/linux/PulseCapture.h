#pragma once

#include "client/audio/AudioBlockSource.h"
#include "client/audio/BlockSplitter.h"
#include "client/audio/CapturePacer.h"

#include <atomic>
#include <memory>

struct pa_buffer_attr;
struct pa_context;
struct pa_mainloop_api;
struct pa_time_event;
struct pa_stream;
struct pa_threaded_mainloop;

namespace lumivale::audio {

// Records one PulseAudio source at 16000 Hz mono float; the server
// resamples. Blocks are cut on the sound server's thread and handed over by
// signal, one by one or, while the source is quiet, a few at a time.
class PulseCapture : public AudioBlockSource {
    Q_OBJECT
public:
    // The default input, followed when the user picks another one.
    static std::unique_ptr<PulseCapture> microphone();
    // What a sink plays. The stream is pinned to that monitor: when the sink
    // goes away the capture ends rather than being moved to some other
    // source (which could be the microphone).
    static std::unique_ptr<PulseCapture> sinkMonitor(const QString &sinkName);

    ~PulseCapture() override;

    Status start() override;
    void stop() override;
    void setMuted(bool muted) override { m_muted = muted; }
    bool isLive() const override { return m_live; }

    // The sound server's error code (PA_ERR_*) for the last start that failed.
    int startError() const { return m_startError; }

private:
    struct Source {
        QByteArray device; // empty for the default input
        bool pinned;
        const char *streamName;
        QString description; // in error messages
    };
    explicit PulseCapture(Source source);

    static void onContextState(pa_context *context, void *self);
    static void onStreamState(pa_stream *stream, void *self);
    static void onReadable(pa_stream *stream, size_t bytes, void *self);
    static void onDeadline(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *self);
    Status failure(const char *what);
    static pa_buffer_attr batchesOf(int blocks);
    void requestBatches(int blocks);
    void readAvailable();

    Source m_source;
    CapturePacer m_pacer; // used on the sound server's thread
    BlockSplitter m_splitter;
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    int m_startError = 0;
    std::atomic_bool m_timedOut = false;
    std::atomic_bool m_live = false;
    std::atomic_bool m_muted = false;
};

} // namespace lumivale::audio
