/*
 * Uploads one utterance as a multipart form and reports the text, or a failure, through a job
 * object. transcribe() builds the form, posts it and hands the reply to the job, which gathers the
 * body up to a limit and judges it once the reply finishes. Aborting sets a flag first, so that
 * the finish it causes is ignored.
 */
#include "server/providers/OpenAiTranscriber.h"

#include "server/providers/SpokenLanguage.h"
#include "server/providers/WavFile.h"

#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace lumivale::server {

namespace {

// Nothing here resamples: pcm must already be 16-bit mono at this rate, 32000 bytes per second.
constexpr int kSampleRate = 16000;
constexpr qsizetype kMaxReplyBytes = 1 << 20;

class OpenAiTranscriptionJob final : public SttJob {
public:
    OpenAiTranscriptionJob(QNetworkReply *reply, const OpenAiEndpoint &endpoint, QObject *parent)
        : SttJob(parent)
        , m_reply(reply)
        , m_endpoint(endpoint)
    {
        reply->setParent(this);
        // Bytes past the limit are read and dropped, so m_body never exceeds 1048576 bytes.
        connect(reply, &QNetworkReply::readyRead, this,
            [this] { m_body.append(m_reply->readAll().left(kMaxReplyBytes - m_body.size())); });
        connect(reply, &QNetworkReply::finished, this, &OpenAiTranscriptionJob::end);
    }

    void abort() override
    {
        m_aborted = true;
        m_reply->abort();
    }

private:
    void end()
    {
        if (m_aborted)
            return;
        m_body.append(m_reply->readAll().left(kMaxReplyBytes - m_body.size()));
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (m_reply->error() != QNetworkReply::NoError || status < 200 || status >= 300)
            return emit failed(m_endpoint.failureText(m_reply, m_body));
        const QJsonValue text = QJsonDocument::fromJson(m_body).object().value(u"text");
        // An empty string is a valid answer and ends in finished(); a missing or non-string "text"
        // fails.
        if (!text.isString())
            return emit failed(
                QStringLiteral("The speech-to-text service sent an answer that could not be read."));
        emit finished(text.toString().trimmed());
    }

    QNetworkReply *m_reply;
    OpenAiEndpoint m_endpoint;
    QByteArray m_body;
    bool m_aborted = false;
};

QHttpPart formField(const QByteArray &name, const QByteArray &value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"" + name + "\"");
    part.setBody(value);
    return part;
}

} // namespace

OpenAiTranscriber::OpenAiTranscriber(OpenAiEndpoint endpoint, QString model)
    : m_endpoint(std::move(endpoint))
    , m_model(std::move(model))
    , m_network(new QNetworkAccessManager)
{
}

OpenAiTranscriber::~OpenAiTranscriber()
{
    // Created without a parent, hence deleted by hand.
    delete m_network;
}

SttJob *OpenAiTranscriber::transcribe(const QByteArray &pcm, const QString &language, QObject *parent)
{
    // The upload reads the form after post() has returned, so it lives on the heap and is handed
    // to the reply, which frees it.
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart file;
    file.setHeader(
        QNetworkRequest::ContentDispositionHeader, "form-data; name=\"file\"; filename=\"utterance.wav\"");
    file.setHeader(QNetworkRequest::ContentTypeHeader, "audio/wav");
    file.setBody(wavFromPcm16Mono(pcm, kSampleRate));
    form->append(file);
    form->append(formField("model", m_model.toUtf8()));
    form->append(formField("response_format", "json"));
    // With an empty code the field is left out rather than sent empty.
    const QString code = isoLanguageCode(language);
    if (!code.isEmpty())
        form->append(formField("language", code.toUtf8()));

    QNetworkReply *reply = m_network->post(m_endpoint.request(QStringLiteral("/audio/transcriptions")), form);
    form->setParent(reply);
    m_endpoint.followSameOriginOnly(reply);
    return new OpenAiTranscriptionJob(reply, m_endpoint, parent);
}

} // namespace lumivale::server
