/*
 * Runs a PulseAudio record stream on a threaded main loop of its own. start() builds the loop,
 * context and stream in turn and sleeps until each is ready, has failed or the deadline has
 * passed; the static callbacks wake it. From then on the loop's thread drains the stream in
 * readAvailable(), the splitter cuts blocks, and the constructor's callback shows each block to
 * the pacer before emitting it. stop() ends that thread before it releases anything the callbacks
 * use.
 */
#include "client/audio/platform/linux/PulseCapture.h"

#include "client/audio/SampleConversion.h"
#include "core/AppConfig.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <algorithm>

namespace lumivale::audio {

std::unique_ptr<PulseCapture> PulseCapture::microphone()
{
    return std::unique_ptr<PulseCapture>(
        new PulseCapture({ {}, false, "Microphone", QStringLiteral("the microphone") }));
}

std::unique_ptr<PulseCapture> PulseCapture::sinkMonitor(const QString &sinkName)
{
    // A sink named "speakers" is recorded from the source "speakers.monitor".
    return std::unique_ptr<PulseCapture>(new PulseCapture(
        { (sinkName + QStringLiteral(".monitor")).toUtf8(), true, "Meeting audio", sinkName }));
}

PulseCapture::PulseCapture(Source source)
    : m_source(std::move(source))
    , m_splitter([this](const QVector<float> &block) {
        // The pacer answers with a value when the server should deliver in another batch size;
        // otherwise the current one stays.
        if (const std::optional<int> batch = m_pacer.observe(block))
            requestBatches(*batch);
        emit blockCaptured(block, wireSampleRate);
    })
{
}

PulseCapture::~PulseCapture()
{
    stop();
}

Status PulseCapture::start()
{
    stop();
    m_startError = 0;
    m_loop = pa_threaded_mainloop_new();
    m_context
        = pa_context_new(pa_threaded_mainloop_get_api(m_loop), AppConfig::productName.toUtf8().constData());
    pa_context_set_state_callback(m_context, &PulseCapture::onContextState, this);
    m_timedOut = false;
    // One deadline covers both waits below. m_timedOut stays set once it fires, so a timeout ends
    // whichever wait is running.
    pa_time_event *deadline = pa_context_rttime_new(m_context,
        pa_rtclock_now() + pa_usec_t(AppConfig::soundServerAnswerMs) * PA_USEC_PER_MSEC,
        &PulseCapture::onDeadline, this);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return failure("connect to the sound server for");
    // The lock is taken before the thread starts, so no callback can signal between a state check
    // and the wait that follows it. The wait gives up the lock while it sleeps.
    pa_threaded_mainloop_lock(m_loop);
    pa_threaded_mainloop_start(m_loop);
    pa_context_state_t contextState;
    while ((contextState = pa_context_get_state(m_context)) != PA_CONTEXT_READY
        && PA_CONTEXT_IS_GOOD(contextState) && !m_timedOut)
        pa_threaded_mainloop_wait(m_loop);
    if (contextState != PA_CONTEXT_READY) {
        // failure() calls stop(), which joins the loop's thread. Joining with the lock still held
        // could block for good, so it is released first.
        pa_threaded_mainloop_unlock(m_loop);
        return failure("connect to the sound server for");
    }

    const pa_sample_spec format { PA_SAMPLE_FLOAT32LE, wireSampleRate, 1 };
    m_stream = pa_stream_new(m_context, m_source.streamName, &format, nullptr);
    pa_stream_set_state_callback(m_stream, &PulseCapture::onStreamState, this);
    pa_stream_set_read_callback(m_stream, &PulseCapture::onReadable, this);
    m_pacer.reset();
    const pa_buffer_attr attributes = batchesOf(m_pacer.blocksPerBatch());
    const int flags = PA_STREAM_ADJUST_LATENCY | (m_source.pinned ? PA_STREAM_DONT_MOVE : 0);
    pa_stream_connect_record(m_stream, m_source.device.isEmpty() ? nullptr : m_source.device.constData(),
        &attributes, pa_stream_flags_t(flags));
    pa_stream_state_t streamState;
    while ((streamState = pa_stream_get_state(m_stream)) != PA_STREAM_READY && PA_STREAM_IS_GOOD(streamState)
        && !m_timedOut)
        pa_threaded_mainloop_wait(m_loop);
    // A started stream must not be hit by the deadline later. The event belongs to the loop, so it
    // is freed while the lock is held.
    if (streamState == PA_STREAM_READY)
        pa_threaded_mainloop_get_api(m_loop)->time_free(deadline);
    pa_threaded_mainloop_unlock(m_loop);
    if (streamState != PA_STREAM_READY)
        return failure("record from");
    // onStreamState() emits ended only while this is set, so a stream that fails during the waits
    // above is reported by the returned status alone.
    m_live = true;
    return {};
}

void PulseCapture::stop()
{
    m_live = false;
    if (!m_loop)
        return;
    // This waits for the loop's thread to finish, so no callback is running from here on and the
    // objects below can be released without the lock.
    pa_threaded_mainloop_stop(m_loop);
    if (m_stream) {
        // The callbacks are removed first because disconnecting changes the state and would
        // otherwise call back into this object.
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    // The context uses the loop's API, so it goes before the loop, and after the stream that was
    // made from it.
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
    pa_threaded_mainloop_free(m_loop);
    m_loop = nullptr;
    // Samples of an unfinished block are dropped, so they do not end up at the front of the next
    // recording.
    m_splitter.reset();
}

Status PulseCapture::failure(const char *what)
{
    // The error is read before stop() releases the context that holds it. A timeout has no error
    // in the context, so it gets its own code.
    m_startError = m_timedOut ? PA_ERR_TIMEOUT : pa_context_errno(m_context);
    const QString why = m_timedOut ? QStringLiteral("the sound server did not answer within %1 seconds")
                                         .arg(AppConfig::soundServerAnswerMs / 1000)
                                   : QString::fromUtf8(pa_strerror(m_startError));
    const QString error
        = QStringLiteral("Could not %1 %2: %3").arg(QLatin1String(what), m_source.description, why);
    stop();
    return Status::failure(error);
}

pa_buffer_attr PulseCapture::batchesOf(int blocks)
{
    pa_buffer_attr attributes;
    // The value -1 in a field leaves the choice to the server; only the fragment size is set. At 4
    // bytes a sample, two blocks of 100 samples would be 800 bytes.
    std::fill_n(
        reinterpret_cast<uint32_t *>(&attributes), sizeof attributes / sizeof(uint32_t), uint32_t(-1));
    attributes.fragsize = uint32_t(blocks * blockSize * sizeof(float));
    return attributes;
}

// Runs on the sound server's thread, which may talk to the stream freely.
void PulseCapture::requestBatches(int blocks)
{
    const pa_buffer_attr attributes = batchesOf(blocks);
    // The answer is not waited for. Giving up the reference does not cancel the request.
    if (pa_operation *operation = pa_stream_set_buffer_attr(m_stream, &attributes, nullptr, nullptr))
        pa_operation_unref(operation);
}

void PulseCapture::onContextState(pa_context *, void *self)
{
    pa_threaded_mainloop_signal(static_cast<PulseCapture *>(self)->m_loop, 0);
}

void PulseCapture::onStreamState(pa_stream *stream, void *self)
{
    auto *capture = static_cast<PulseCapture *>(self);
    // Clearing m_live before the signal makes ended go out once, even if further bad states
    // follow.
    if (capture->m_live && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
        capture->m_live = false;
        emit capture->ended(QString::fromUtf8(pa_strerror(pa_context_errno(capture->m_context))));
    }
    pa_threaded_mainloop_signal(capture->m_loop, 0);
}

void PulseCapture::onDeadline(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *self)
{
    auto *capture = static_cast<PulseCapture *>(self);
    capture->m_timedOut = true;
    pa_threaded_mainloop_signal(capture->m_loop, 0);
}

void PulseCapture::onReadable(pa_stream *, size_t, void *self)
{
    static_cast<PulseCapture *>(self)->readAvailable();
}

// Runs on the sound server's thread.
void PulseCapture::readAvailable()
{
    const void *data = nullptr;
    size_t bytes = 0;
    while (pa_stream_readable_size(m_stream) > 0) {
        // Zero bytes means the buffer is empty, and then there is nothing to drop. A hole also has
        // no data but does have a size, so it goes on to be filled with silence and dropped.
        if (pa_stream_peek(m_stream, &data, &bytes) < 0 || bytes == 0)
            return;
        const size_t count = bytes / sizeof(float);
        // A hole in the stream (no data) or a muted source both count as silence.
        if (!data || m_muted) {
            const QVector<float> silence(qsizetype(count), 0.0f);
            m_splitter.push(silence);
        } else {
            m_splitter.push(std::span<const float>(static_cast<const float *>(data), count));
        }
        // Dropping the fragment invalidates data, so the samples must have been pushed by now.
        pa_stream_drop(m_stream);
    }
}

} // namespace lumivale::audio
