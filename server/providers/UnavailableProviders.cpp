/*
 * Builds streams and jobs whose sole result is a failure, delivered from the event loop; the
 * unavailable providers return them with their stored reason.
 */
#include "server/providers/UnavailableProviders.h"

#include <QTimer>

namespace lumivale::server {

namespace {

// Serves both LlmStream and SttJob. It declares no signals of its own, since moc does not support
// class templates; failed() belongs to Base and must be qualified because Base is a template
// parameter.
template <typename Base> class DeferredFailure final : public Base {
public:
    DeferredFailure(const QString &message, QObject *parent)
        : Base(parent)
    {
        QTimer::singleShot(0, this, [this, message] {
            if (!m_aborted)
                emit Base::failed(message);
        });
    }
    void abort() override { m_aborted = true; }

private:
    bool m_aborted = false;
};

} // namespace

LlmStream *makeFailedLlmStream(const QString &message, QObject *parent)
{
    return new DeferredFailure<LlmStream>(message, parent);
}

SttJob *makeFailedSttJob(const QString &message, QObject *parent)
{
    return new DeferredFailure<SttJob>(message, parent);
}

LlmStream *UnavailableLanguageModel::complete(const QString &, const QList<ChatMessage> &, QObject *parent)
{
    return makeFailedLlmStream(m_reason, parent);
}

SttJob *UnavailableSpeechToText::transcribe(const QByteArray &, const QString &, QObject *parent)
{
    return makeFailedSttJob(m_reason, parent);
}

} // namespace lumivale::server
