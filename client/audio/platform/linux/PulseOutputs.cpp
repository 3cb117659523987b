/*
 * Answers questions about PulseAudio sinks by asking the server synchronously. Each call makes its
 * own PulseQuery, which connects, issues one request and turns its main loop on the calling thread
 * until the request is no longer running. The C callbacks write into a local variable of the
 * caller, which outlives the request because run() blocks. Recording a sink is left to
 * PulseCapture.
 */
#include "client/audio/platform/linux/PulseOutputs.h"

#include "client/audio/platform/linux/PulseCapture.h"
#include "core/AppConfig.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>

#include <functional>

namespace lumivale::audio {

namespace {

// One short conversation with the sound server on a private main loop: the
// query runs once the context is ready, and the loop runs until it is done.
class PulseQuery {
public:
    PulseQuery()
        : m_loop(pa_mainloop_new())
        , m_context(pa_context_new(pa_mainloop_get_api(m_loop), AppConfig::productName.toUtf8().constData()))
    {
    }
    ~PulseQuery()
    {
        // The context works through the loop's API, so the loop must be freed last.
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        pa_mainloop_free(m_loop);
    }
    PulseQuery(const PulseQuery &) = delete;
    PulseQuery &operator=(const PulseQuery &) = delete;

    // issue() starts the server request; the callbacks call finish() when the answer is complete.
    Status run(const std::function<pa_operation *(pa_context *)> &issue)
    {
        // The flag keeps a mere query from starting a sound server when none is running.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return failure();
        while (true) {
            const pa_context_state_t state = pa_context_get_state(m_context);
            if (state == PA_CONTEXT_READY)
                break;
            // Each turn sleeps until something happens and may move the context on, so the state
            // is read again afterwards. A failed or closed context ends the wait.
            if (!PA_CONTEXT_IS_GOOD(state) || pa_mainloop_iterate(m_loop, 1, nullptr) < 0)
                return failure();
        }
        pa_operation *operation = issue(m_context);
        if (!operation)
            return failure();
        while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
            if (pa_mainloop_iterate(m_loop, 1, nullptr) < 0)
                break;
        }
        pa_operation_unref(operation);
        return {};
    }

private:
    Status failure() const
    {
        return Status::failure(QString::fromUtf8(pa_strerror(pa_context_errno(m_context))));
    }

    pa_mainloop *m_loop;
    pa_context *m_context;
};

} // namespace

Result<QList<AudioOutput>> PulseOutputs::outputs()
{
    QList<AudioOutput> found;
    PulseQuery query;
    const Status status = query.run([&found](pa_context *context) {
        // The callback has to be a plain function pointer, so it cannot capture; the list reaches
        // it as userdata instead.
        return pa_context_get_sink_info_list(
            context,
            [](pa_context *, const pa_sink_info *info, int eol, void *userdata) {
                // The callback runs once for each sink with eol 0, then a last time with a nonzero
                // eol and no sink to read.
                if (eol == 0 && info)
                    static_cast<QList<AudioOutput> *>(userdata)->append(
                        { QString::fromUtf8(info->name), QString::fromUtf8(info->description) });
            },
            &found);
    });
    if (!status)
        return Result<QList<AudioOutput>>::failure(status.error());
    return found;
}

QString PulseOutputs::defaultOutputId()
{
    QString name;
    PulseQuery query;
    const Status asked = query.run([&name](pa_context *context) {
        return pa_context_get_server_info(
            context,
            [](pa_context *, const pa_server_info *info, void *userdata) {
                if (info && info->default_sink_name)
                    *static_cast<QString *>(userdata) = QString::fromUtf8(info->default_sink_name);
            },
            &name);
    });
    // An empty name stands both for a failed query and for a server that names no default sink.
    return asked ? name : QString();
}

std::unique_ptr<AudioBlockSource> PulseOutputs::captureOutput(const QString &outputId)
{
    // The id is the sink name that outputs() and defaultOutputId() return, which is what the
    // monitor's name is built from.
    return PulseCapture::sinkMonitor(outputId);
}

} // namespace lumivale::audio
