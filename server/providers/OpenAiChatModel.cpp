/*
 * Sends a chat as one streaming HTTP POST and turns the reply into token(), finished() and
 * failed() signals. complete() picks the model name, builds the JSON body and wraps the reply in a
 * stream object, which reads as bytes arrive and settles when the reply finishes. A reply may be
 * server-sent events, a single JSON answer or an error body; status and content type decide
 * between them. The stream's m_done flag closes these paths once an outcome is known or the caller
 * aborts.
 */
#include "server/providers/OpenAiChatModel.h"

#include "server/providers/SseDecoder.h"
#include "server/providers/UnavailableProviders.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace lumivale::server {

using namespace Qt::StringLiterals;

namespace {

// PNG is told by its first four bytes; other data is labelled JPEG, whatever it holds.
QString imageMimeType(const QByteArray &image)
{
    return image.startsWith("\x89PNG") ? QStringLiteral("image/png") : QStringLiteral("image/jpeg");
}

// Without an image the content stays a plain string. With one it becomes an array of a text part
// and an image part, the image inlined as "data:image/jpeg;base64," followed by its Base64.
QJsonValue messageContent(const ChatMessage &message)
{
    if (message.imageJpeg.isEmpty())
        return message.content;
    const QString dataUrl = QStringLiteral("data:%1;base64,").arg(imageMimeType(message.imageJpeg))
        + QString::fromLatin1(message.imageJpeg.toBase64());
    return QJsonArray {
        QJsonObject { { u"type"_s, u"text"_s }, { u"text"_s, message.content } },
        QJsonObject {
            { u"type"_s, u"image_url"_s }, { u"image_url"_s, QJsonObject { { u"url"_s, dataUrl } } } },
    };
}

// One streamed completion over one HTTP reply.
class OpenAiChatStream final : public LlmStream {
public:
    OpenAiChatStream(QNetworkReply *reply, const OpenAiEndpoint &endpoint, QObject *parent)
        : LlmStream(parent)
        , m_reply(reply)
        , m_endpoint(endpoint)
    {
        // Reparented from the network manager, so that deleting the stream also frees its request.
        reply->setParent(this);
        connect(reply, &QNetworkReply::readyRead, this, &OpenAiChatStream::read);
        connect(reply, &QNetworkReply::finished, this, &OpenAiChatStream::end);
    }

    void abort() override
    {
        // Set first: QNetworkReply::abort() makes the reply emit finished(), and end() must then
        // find the stream closed and stay silent.
        m_done = true;
        m_reply->abort();
    }

private:
    bool isEventStream() const
    {
        return m_reply->header(QNetworkRequest::ContentTypeHeader)
            .toString()
            .startsWith(u"text/event-stream");
    }
    bool isSuccess() const
    {
        // Without an HTTP response the attribute is missing and toInt() gives 0, which falls
        // outside 200..299.
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return m_reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    }

    void read()
    {
        if (m_done)
            return;
        const QByteArray bytes = m_reply->readAll();
        if (!isSuccess() || !isEventStream()) {
            // An error body or a plain JSON answer is read whole at the end.
            m_body.append(bytes.left(kMaxPlainBody - m_body.size()));
            return;
        }
        for (const QByteArray &data : m_sse.feed(bytes))
            takeEvent(data);
        if (m_sse.overflowed())
            fail(QStringLiteral("The language model sent a malformed stream."));
    }

    void end()
    {
        if (m_done)
            return;
        // Takes the bytes that came since the last readyRead; they may hold "[DONE]" or an error,
        // hence the second look at m_done.
        read();
        if (m_done)
            return;
        if (!isSuccess())
            return fail(m_endpoint.failureText(m_reply, m_body));
        if (!isEventStream())
            return takePlainAnswer();
        for (const QByteArray &data : m_sse.finish())
            takeEvent(data);
        if (m_done)
            return;
        // Some servers close the stream without "[DONE]" once the choice has finished.
        if (m_sawChunk)
            return succeed();
        fail(QStringLiteral("The language model ended its answer without any content."));
    }

    void takeEvent(const QByteArray &data)
    {
        // One read may yield several events. An earlier one may have settled the stream, or a
        // token() handler may have called abort(), so each event checks afresh.
        if (m_done)
            return;
        if (data.trimmed() == "[DONE]")
            return succeed();
        QJsonParseError parseError;
        const QJsonObject chunk = QJsonDocument::fromJson(data, &parseError).object();
        if (parseError.error != QJsonParseError::NoError)
            return fail(QStringLiteral("The language model sent a malformed stream."));
        // An error can come inside a stream that began with HTTP 200. Its message goes to the log;
        // the client gets the fixed text.
        if (chunk.contains(u"error"))
            return fail(m_endpoint.reported(chunk.value(u"error").toObject().value(u"message").toString(),
                QStringLiteral("The language model reported an error.")));
        // Counts chunks with no text too, so a stream that sent only a role and then closed still
        // ends in finished(), with empty text.
        m_sawChunk = true;
        // Missing keys and an empty "choices" array fall through this chain to an empty string, so
        // such chunks are skipped and not treated as errors.
        const QString piece = chunk.value(u"choices")
                                  .toArray()
                                  .at(0)
                                  .toObject()
                                  .value(u"delta")
                                  .toObject()
                                  .value(u"content")
                                  .toString();
        if (piece.isEmpty())
            return;
        m_text += piece;
        emit token(piece);
    }

    // For a server that answers in one piece despite "stream": the text is under "message", not
    // "delta". It goes out as one token(), so a listener that only gathers tokens still gets it
    // all.
    void takePlainAnswer()
    {
        const QString text = QJsonDocument::fromJson(m_body)
                                 .object()
                                 .value(u"choices")
                                 .toArray()
                                 .at(0)
                                 .toObject()
                                 .value(u"message")
                                 .toObject()
                                 .value(u"content")
                                 .toString();
        if (text.isEmpty())
            return fail(QStringLiteral("The language model sent an answer that could not be read."));
        m_text = text;
        emit token(text);
        succeed();
    }

    void succeed()
    {
        m_done = true;
        m_reply->abort();
        emit finished(m_text);
    }

    void fail(const QString &message)
    {
        m_done = true;
        m_reply->abort();
        emit failed(message);
    }

    // 4 << 20 is 4194304 bytes. read() drops what exceeds it, so a longer JSON answer is cut, no
    // longer parses and ends in failed().
    static constexpr qsizetype kMaxPlainBody = 4 << 20;

    QNetworkReply *m_reply;
    OpenAiEndpoint m_endpoint;
    SseDecoder m_sse;
    QByteArray m_body;
    QString m_text;
    bool m_sawChunk = false;
    bool m_done = false;
};

} // namespace

OpenAiChatModel::OpenAiChatModel(OpenAiEndpoint endpoint, QString geminiModel, QString chatgptModel)
    : m_endpoint(std::move(endpoint))
    , m_gemini(std::move(geminiModel))
    , m_chatgpt(std::move(chatgptModel))
    , m_network(new QNetworkAccessManager)
{
}

OpenAiChatModel::~OpenAiChatModel()
{
    // The manager was created without a parent, so nothing else frees it.
    delete m_network;
}

bool OpenAiChatModel::isAvailable() const
{
    return !m_gemini.isEmpty() || !m_chatgpt.isEmpty();
}

QString OpenAiChatModel::unavailableReason() const
{
    return isAvailable() ? QString() : QStringLiteral("No language model name is configured on the server.");
}

QString OpenAiChatModel::modelFor(const QString &modelKey) const
{
    // Any key but "gemini", in whatever case, counts as "chatgpt". With only m_gemini set, to "a",
    // both keys give "a"; the result is empty only if both names are, which complete() rules out
    // beforehand.
    const bool wantsGemini = modelKey.compare(u"gemini", Qt::CaseInsensitive) == 0;
    const QString &preferred = wantsGemini ? m_gemini : m_chatgpt;
    return preferred.isEmpty() ? (wantsGemini ? m_chatgpt : m_gemini) : preferred;
}

QByteArray OpenAiChatModel::requestBody(const QString &model, const QList<ChatMessage> &messages)
{
    QJsonArray wireMessages;
    for (const ChatMessage &message : messages)
        wireMessages.append(
            QJsonObject { { u"role"_s, message.role }, { u"content"_s, messageContent(message) } });
    return QJsonDocument(
        QJsonObject { { u"model"_s, model }, { u"stream"_s, true }, { u"messages"_s, wireMessages } })
        .toJson(QJsonDocument::Compact);
}

LlmStream *OpenAiChatModel::complete(
    const QString &modelKey, const QList<ChatMessage> &messages, QObject *parent)
{
    if (!isAvailable())
        return makeFailedLlmStream(unavailableReason(), parent);
    QNetworkRequest request = m_endpoint.request(QStringLiteral("/chat/completions"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Accept", "text/event-stream");
    QNetworkReply *reply = m_network->post(request, requestBody(modelFor(modelKey), messages));
    // Must be connected before control returns to the event loop: the request's redirect policy
    // waits for this handler's decision.
    m_endpoint.followSameOriginOnly(reply);
    return new OpenAiChatStream(reply, m_endpoint, parent);
}

} // namespace lumivale::server
