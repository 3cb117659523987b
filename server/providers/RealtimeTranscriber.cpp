/*
 * Streams speech over a WebSocket to a realtime transcription service and returns its text item by
 * item. Audio collects in an open buffer, commit() queues it as an item, and it is kept until its
 * text arrives, so that a dropped connection can be reopened and the audio sent again. Answers are
 * matched to items by order alone, which is why a failure drops the whole queue and the socket.
 * The upsampler converts 16 kHz input to 24 kHz on the way out. Whole utterances take the same
 * path through a job that wraps a stream of its own.
 */
#include "server/providers/RealtimeTranscriber.h"

#include "server/providers/OpenAiEndpoint.h"
#include "server/providers/SpokenLanguage.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QWebSocket>
#include <QtEndian>

#include <algorithm>

namespace lumivale::server {

namespace {

constexpr int kFirstRetryMs = 200;
constexpr int kLastRetryMs = 5000;

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

class RealtimeSttStream final : public SttStream {
public:
    RealtimeSttStream(const QUrl &url, const QString &key, const QString &model, const QString &language,
        int timeoutMs, QObject *parent)
        : SttStream(parent)
        , m_url(url)
        , m_key(key)
        , m_model(model)
        , m_language(isoLanguageCode(language))
        , m_endpoint(url, key, timeoutMs)
        , m_socket(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this))
    {
        connect(m_socket, &QWebSocket::connected, this, &RealtimeSttStream::onConnected);
        connect(m_socket, &QWebSocket::disconnected, this, &RealtimeSttStream::onDropped);
        // A connection attempt that fails may report only an error and no disconnect. If both
        // signals come, onDropped() ignores the second because the retry timer already runs.
        connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this] {
            if (m_socket->state() == QAbstractSocket::UnconnectedState)
                onDropped();
        });
        connect(m_socket, &QWebSocket::textMessageReceived, this, &RealtimeSttStream::onMessage);
        m_retry.setSingleShot(true);
        connect(&m_retry, &QTimer::timeout, this, &RealtimeSttStream::open);
        // An item whose text does not come within the request timeout fails,
        // so a turn never waits on a service that is gone.
        m_stall.setSingleShot(true);
        m_stall.setInterval(timeoutMs);
        connect(&m_stall, &QTimer::timeout, this, [this] {
            fail(m_endpoint.reported(QStringLiteral("no transcription within the request timeout"),
                QStringLiteral("The speech-to-text service did not answer in time.")));
        });
        // Connects at once; audio appended before the connection stands waits in m_open.
        open();
    }

    ~RealtimeSttStream() override
    {
        // Disconnected first, or abort() could call onDropped() on an object being destroyed.
        m_socket->disconnect(this);
        m_socket->abort();
    }

    void append(const QByteArray &pcm) override
    {
        if (pcm.isEmpty())
            return;
        // Kept even when sent, since a new connection must replay it.
        m_open += pcm;
        if (m_ready)
            sendAudio(pcm);
    }

    void commit() override
    {
        // An empty item is queued too: it holds its place, so that its completed() comes in turn.
        m_items.append(std::exchange(m_open, {}));
        if (m_items.last().isEmpty()) {
            // Nothing to transcribe: its (empty) text follows the items before it.
            QMetaObject::invokeMethod(this, &RealtimeSttStream::settleEmptyItems, Qt::QueuedConnection);
            return;
        }
        if (m_ready)
            sendCommit();
        // Left alone if running: a further commit must not extend the wait for an earlier item.
        if (!m_stall.isActive())
            m_stall.start();
    }

    void clear() override
    {
        m_open.clear();
        // Otherwise the next audio would be interpolated from a discarded sample.
        m_upsampler.reset();
        if (m_ready)
            send({ { "type", "input_audio_buffer.clear" } });
    }

private:
    void open()
    {
        QNetworkRequest request(m_url);
        if (!m_key.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + m_key.toUtf8());
        request.setRawHeader("OpenAI-Beta", "realtime=v1");
        m_socket->open(request);
    }

    void onConnected()
    {
        if (m_retryMs > 0)
            qInfo().noquote() << "[Lumivale Server] Speech-to-text stream reopened:"
                              << m_endpoint.displayAddress();
        m_retryMs = 0;
        m_ready = true;
        // The new session has received nothing, so conversion starts over and the audio is
        // replayed in full: settings first, then the queued items each with a commit, then the
        // open audio without one.
        m_upsampler.reset();
        m_partial.clear();
        QJsonObject transcription { { "model", m_model } };
        if (!m_language.isEmpty())
            transcription.insert("language", m_language);
        // The server's own turn taking decides where an item ends.
        send({ { "type", "transcription_session.update" },
            { "session",
                QJsonObject { { "input_audio_format", "pcm16" },
                    { "input_audio_transcription", transcription },
                    { "turn_detection", QJsonValue::Null } } } });
        for (const QByteArray &item : std::as_const(m_items)) {
            if (item.isEmpty())
                continue;
            sendAudio(item);
            sendCommit();
        }
        sendAudio(m_open);
    }

    void onDropped()
    {
        const bool wasReady = std::exchange(m_ready, false);
        if (m_retry.isActive())
            return;
        // Logged once per outage: a failed retry finds m_ready false and m_retryMs above 0.
        if (wasReady || m_retryMs == 0)
            qWarning().noquote() << "[Lumivale Server] Speech-to-text stream lost:"
                                 << m_endpoint.displayAddress() << "- opening it again";
        // The wait doubles: 0 clamps to 200 ms, then come 400, 800, 1600 and 3200, and 6400 clamps
        // to 5000. onConnected() sets it back to 0.
        m_retryMs = std::clamp(m_retryMs * 2, kFirstRetryMs, kLastRetryMs);
        m_retry.start(m_retryMs);
    }

    void onMessage(const QString &text)
    {
        const QJsonObject event = QJsonDocument::fromJson(text.toUtf8()).object();
        const QString type = event.value(u"type").toString();
        if (type == u"conversation.item.input_audio_transcription.delta") {
            // With nothing queued or open, the text belongs to audio already cleared or given up.
            if (m_items.isEmpty() && m_open.isEmpty())
                return;
            m_partial += event.value(u"delta").toString();
            // Each piece of text counts as progress and restarts the wait.
            if (m_stall.isActive())
                m_stall.start();
            emit partial(m_partial.trimmed());
        } else if (type == u"conversation.item.input_audio_transcription.completed") {
            m_partial.clear();
            // Empty items ahead are settled first, so that the front item is one with audio, to
            // which this text can belong.
            settleEmptyItems();
            if (m_items.isEmpty())
                return; // an item failed before, or one the service made of its own
            m_items.removeFirst();
            restartStall();
            emit completed(event.value(u"transcript").toString().trimmed());
            settleEmptyItems();
        } else if (type == u"error" || type == u"conversation.item.input_audio_transcription.failed") {
            const QJsonObject error = event.value(u"error").toObject();
            // Only a code the service chose from its own vocabulary reaches a client.
            static const QRegularExpression word(QStringLiteral("^[a-z_]{1,64}$"));
            const QString code = error.value(u"code").toString();
            fail(m_endpoint.reported(error.value(u"message").toString(),
                word.match(code).hasMatch()
                    ? QStringLiteral("The speech-to-text service reported an error (%1).").arg(code)
                    : QStringLiteral("The speech-to-text service reported an error.")));
        }
    }

    void fail(const QString &shown)
    {
        // One failed() stands for all queued items. Audio in m_open survives and is sent again on
        // the next connection, which onDropped() schedules once the socket is aborted.
        m_stall.stop();
        m_partial.clear();
        m_items.clear();
        // A late answer to an item given up on would be taken for a newer
        // one's: the socket is opened afresh instead.
        if (m_ready)
            m_socket->abort();
        emit failed(shown);
    }

    void settleEmptyItems()
    {
        while (!m_items.isEmpty() && m_items.first().isEmpty()) {
            m_items.removeFirst();
            restartStall();
            emit completed(QString());
        }
    }

    void restartStall()
    {
        // The timer runs on only while an item with audio waits; empty ones need no answer from
        // the service.
        if (std::any_of(
                m_items.cbegin(), m_items.cend(), [](const QByteArray &item) { return !item.isEmpty(); }))
            m_stall.start();
        else
            m_stall.stop();
    }

    void sendAudio(const QByteArray &pcm)
    {
        if (pcm.isEmpty())
            return;
        send({ { "type", "input_audio_buffer.append" },
            { "audio", QString::fromLatin1(m_upsampler.convert(pcm).toBase64()) } });
    }

    void sendCommit()
    {
        // The held-back tail must go before the commit to belong to this item. flush() also resets
        // the upsampler for the next one.
        if (const QByteArray tail = m_upsampler.flush(); !tail.isEmpty())
            send({ { "type", "input_audio_buffer.append" },
                { "audio", QString::fromLatin1(tail.toBase64()) } });
        send({ { "type", "input_audio_buffer.commit" } });
    }

    void send(const QJsonObject &event) { m_socket->sendTextMessage(compact(event)); }

    QUrl m_url;
    QString m_key;
    QString m_model;
    QString m_language;
    OpenAiEndpoint m_endpoint;
    QWebSocket *m_socket;
    bool m_ready = false;
    int m_retryMs = 0;
    QTimer m_retry;
    QTimer m_stall;
    Upsampler m_upsampler;
    QList<QByteArray> m_items; // committed, text not yet back; in order
    QByteArray m_open; // appended since the last commit
    QString m_partial;
};

class StreamedUtterance final : public SttJob {
public:
    StreamedUtterance(SttStream *stream, const QByteArray &pcm, QObject *parent)
        : SttJob(parent)
        , m_stream(stream)
    {
        // Takes over the parentless stream from transcribe(); deleting the job then closes its
        // socket.
        stream->setParent(this);
        connect(stream, &SttStream::completed, this, [this](const QString &text) {
            // Not deleted directly: the stream's own method emitted this signal and still uses its
            // members afterwards.
            m_stream->deleteLater();
            emit finished(text);
        });
        connect(stream, &SttStream::failed, this, [this](const QString &message) {
            m_stream->deleteLater();
            emit failed(message);
        });
        stream->append(pcm);
        stream->commit();
    }

    void abort() override
    {
        // QPointer turns null once the stream is deleted, so a repeated abort() does nothing.
        if (m_stream)
            delete m_stream.data();
    }

private:
    QPointer<SttStream> m_stream;
};

} // namespace

// Gives three output samples for every two input ones, interpolated linearly. m_in, m_out and
// m_previous carry over between calls, so chunk borders leave no seam; pcm16k must hold whole
// 2-byte samples.
QByteArray Upsampler::convert(const QByteArray &pcm16k)
{
    const qsizetype samples = pcm16k.size() / 2;
    QByteArray out;
    out.reserve(samples * 3 + 4);
    for (qsizetype i = 0; i < samples; ++i) {
        const qint16 sample = qFromLittleEndian<qint16>(pcm16k.constData() + 2 * i);
        // The first sample has no predecessor, so it serves as its own.
        if (m_in == 0)
            m_previous = sample;
        // Output sample k lies at input position 2k/3; counted in thirds.
        const qint64 here = 3 * m_in;
        // For input 0, 30, 60: sample 0 gives 0; at 30, here is 3 and output 1 lies one third
        // back, giving 20; at 60, here is 6 and outputs 2 and 3 give 40 and 60.
        while (2 * m_out <= here) {
            const qint64 behind = here - 2 * m_out; // 0..2 thirds before this sample
            const int value = sample - (sample - m_previous) * int(behind) / 3;
            char bytes[2];
            qToLittleEndian(qint16(value), bytes);
            out.append(bytes, 2);
            ++m_out;
        }
        m_previous = sample;
        ++m_in;
    }
    return out;
}

QByteArray Upsampler::flush()
{
    QByteArray out;
    // Fills the time after the last sample by repeating it. After 3 inputs and 4 outputs, 8 < 9
    // adds one more; then 10 < 9 is false and the loop ends.
    for (; 2 * m_out < 3 * m_in; ++m_out) {
        char bytes[2];
        qToLittleEndian(m_previous, bytes);
        out.append(bytes, 2);
    }
    reset();
    return out;
}

RealtimeTranscriber::RealtimeTranscriber(QUrl url, QString apiKey, QString model, int timeoutMs)
    : m_url(std::move(url))
    , m_key(std::move(apiKey))
    , m_model(std::move(model))
    , m_timeoutMs(timeoutMs)
{
}

SttJob *RealtimeTranscriber::transcribe(const QByteArray &pcm, const QString &language, QObject *parent)
{
    return new StreamedUtterance(openStream(language, nullptr), pcm, parent);
}

SttStream *RealtimeTranscriber::openStream(const QString &language, QObject *parent)
{
    return new RealtimeSttStream(m_url, m_key, m_model, language, m_timeoutMs, parent);
}

} // namespace lumivale::server
