/*
 * Serves token checks, practice interviews, transcription and a health probe over HTTP. A practice
 * request passes sign-in, body and provider checks, then starts a model stream and returns; the
 * reply is written later, from the stream's finished or failed signal. Transcription follows the
 * same path with a speech job in place of the stream. The lambdas hold the reply and copies of
 * what they need, since the handler's locals are gone by then. A client that disconnects first
 * aborts the work.
 */
#include "server/assistant/AssistantApi.h"

#include "server/auth/BearerAuth.h"
#include "server/auth/TokenCheck.h"
#include "server/http/HttpRequest.h"
#include "server/http/HttpServer.h"
#include "server/providers/LanguageModel.h"
#include "server/providers/SpeechToText.h"
#include "server/providers/WavFile.h"
#include "server/store/Database.h"
#include "server/store/StoryRepository.h"

#include <QJsonArray>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QUrl>

namespace lumivale::server {

namespace {

using Method = QHttpServerRequest::Method;

// A practice answer's audio: the samples, or the status and message that refuse it.
struct PracticeAudio {
    QByteArray pcm;
    // Any value but 200 means that pcm is empty and error holds the text for the client.
    int status = 200;
    QString error;
};

// The Content-Type decides: WAV is unpacked, raw samples pass through unchanged, and other types
// get 415. For example, "audio/L16; rate=16000; channels=1" splits into the type audio/l16 and two
// parameters, and is accepted when sampleRate is 16000.
PracticeAudio practiceAudio(const HttpRequest &request, int sampleRate)
{
    // Lower-casing the whole header makes types and parameter names match in any case. split()
    // gives one empty element for a missing header, so first() below has something to return.
    const QList<QByteArray> contentType = request.header("Content-Type").toLower().split(';');
    const QByteArray mediaType = contentType.first().trimmed();
    if (request.body().isEmpty())
        return { {}, 400, QStringLiteral("The audio is empty.") };
    static const QByteArrayList wavTypes { "audio/wav", "audio/x-wav", "audio/wave", "audio/vnd.wave" };
    if (wavTypes.contains(mediaType)) {
        // A file that cannot be read as the wanted format and one that holds no samples are
        // refused alike.
        const auto pcm = pcm16MonoFromWav(request.body(), sampleRate);
        if (!pcm || pcm->isEmpty())
            return { {}, 415, QStringLiteral("The WAV file must hold 16 kHz 16-bit mono PCM.") };
        return { *pcm, 200, {} };
    }
    // Raw samples: audio/L16 says its rate and channels in parameters, which must fit when given.
    bool paramsFit = true;
    // Starts at 1 because element 0 is the media type. A parameter that is not given does not
    // count against the request, while a value that is no number becomes 0 and fails the
    // comparison.
    for (qsizetype i = 1; i < contentType.size(); ++i) {
        const QByteArray param = contentType.at(i).trimmed();
        if (param.startsWith("rate="))
            paramsFit = paramsFit && param.mid(5).toInt() == sampleRate;
        else if (param.startsWith("channels="))
            paramsFit = paramsFit && param.mid(9).toInt() == 1;
    }
    // The parameters are weighed for audio/l16 alone; application/octet-stream is taken as samples
    // in the expected format whatever they say.
    if ((mediaType == "audio/l16" && paramsFit) || mediaType == "application/octet-stream") {
        // A sample takes two bytes: 32000 bytes are 16000 samples, one second at 16 kHz, while
        // 32001 would end in half a sample.
        if (request.body().size() % 2 != 0)
            return { {}, 400, QStringLiteral("16-bit samples come in whole pairs of bytes.") };
        return { request.body(), 200, {} };
    }
    return { {}, 415, QStringLiteral("Send a WAV file or 16 kHz 16-bit mono PCM (audio/L16).") };
}

} // namespace

// Keeps references and owns none of these objects, so they must outlive this one.
AssistantApi::AssistantApi(const TokenCheck &tokens, const BearerAuth &auth, LanguageModel &model,
    SpeechToText &speech, Database &db, StoryRepository &stories, QObject *parent)
    : QObject(parent)
    , m_tokens(tokens)
    , m_auth(auth)
    , m_model(model)
    , m_speech(speech)
    , m_db(db)
    , m_stories(stories)
{
}

void AssistantApi::registerRoutes(HttpServer &server)
{
    server.route(Method::Get, "/api/session/verify-token",
        [this](const HttpRequest &rq, const ReplyPtr &r) { verifyToken(rq, r); });
    server.route(Method::Get, "/health", [this](const HttpRequest &rq, const ReplyPtr &r) { health(rq, r); });
    // Pairs a path with the function that turns its body into a model exchange, so that practice()
    // can serve the three routes.
    const QList<QPair<QString, Result<MockInterview::Exchange> (*)(const QJsonObject &)>> practiceRoutes = {
        { "/api/mock-interview/generate-questions", &MockInterview::generateQuestions },
        { "/api/mock-interview/evaluate-response", &MockInterview::evaluateResponse },
        { "/api/mock-interview/ideal-answer", &MockInterview::idealAnswer },
    };
    for (const auto &[path, prepare] : practiceRoutes) {
        // prepare is captured by value because the list it comes from ends with this method.
        server.route(Method::Post, path,
            [this, prepare](const HttpRequest &rq, const ReplyPtr &r) { practice(rq, r, prepare); });
    }
    server.route(Method::Get, "/api/mock-interview/weak-questions",
        [this](const HttpRequest &rq, const ReplyPtr &r) { weakQuestions(rq, r); });
    server.route(Method::Post, "/api/practice/transcribe",
        [this](const HttpRequest &rq, const ReplyPtr &r) { transcribe(rq, r); });
}

// Needs no sign-in, as the token is what is being asked about. A bad token is a normal answer,
// status 200 with valid false, and not an HTTP error.
void AssistantApi::verifyToken(const HttpRequest &request, const ReplyPtr &reply)
{
    const QString token = request.query().queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    const auto claims = m_tokens.verify(token);
    if (!claims)
        return reply->json(200, QJsonObject { { "valid", false } });
    reply->json(200,
        QJsonObject { { "valid", true }, { "email", claims->email }, { "expires_at", claims->expiresAt } });
}

// The database alone decides between 200 and 503. A missing language model is reported in the body
// but leaves the status at 200, as the rest of the server works without it.
void AssistantApi::health(const HttpRequest &, const ReplyPtr &reply)
{
    QSqlQuery probe(m_db.connection());
    const bool databaseOk = probe.exec(QStringLiteral("SELECT 1"));
    reply->json(databaseOk ? 200 : 503,
        QJsonObject { { "status", databaseOk ? "ok" : "database unavailable" },
            { "language_model", m_model.isAvailable() } });
}

// The request is checked before the provider, so a malformed body gets its 400 even when no model
// is available.
void AssistantApi::practice(const HttpRequest &request, const ReplyPtr &reply,
    Result<MockInterview::Exchange> (*prepare)(const QJsonObject &))
{
    const auto user = m_auth.require(request, reply);
    if (!user)
        return;
    const auto body = request.jsonObject();
    if (!body)
        return reply->error(400, QStringLiteral("The body must be a JSON object."));
    const auto exchange = prepare(*body);
    if (!exchange)
        return reply->error(400, exchange.error());
    if (!m_model.isAvailable())
        return reply->error(503, m_model.unavailableReason());

    const QString modelKey = body->value("model").toString(QStringLiteral("gemini"));
    LlmStream *stream = m_model.complete(modelKey, exchange->messages, this);
    // A client that gives up stops the model's work on its behalf.
    if (QTcpSocket *client = reply->socket()) {
        // The stream is the context object, so the connection disappears with it and a later
        // disconnect cannot reach a deleted stream.
        connect(client, &QAbstractSocket::disconnected, stream, [stream] {
            stream->abort();
            stream->deleteLater();
        });
    }
    // Copied out of exchange, which no longer exists when the model answers.
    const auto validate = exchange->validate;
    // The route is recognised by its function pointer; of the three, only an evaluation can yield
    // a story.
    const bool evaluation = prepare == &MockInterview::evaluateResponse;
    connect(stream, &LlmStream::finished, this,
        [this, reply, validate, stream, evaluation, userId = user->userId, request = *body](
            const QString &text) {
            stream->deleteLater();
            const auto json = MockInterview::jsonInModelText(text);
            // Text without JSON and JSON that fails validation end in one Result, so both become a
            // 502 below.
            const auto valid = json ? validate(*json)
                                    : Result<QJsonObject>::failure(QStringLiteral(
                                        "The language model gave an unusable answer: no JSON object."));
            if (!valid)
                return reply->error(502, valid.error());
            // Passes the raw model object as well, because the story's title is in it and
            // validEvaluation() does not copy it into the checked one.
            if (evaluation)
                keepStory(userId, request, *json, *valid);
            reply->json(200, *valid);
        });
    connect(stream, &LlmStream::failed, this, [reply, stream](const QString &message) {
        stream->deleteLater();
        reply->error(503, message);
    });
}

void AssistantApi::weakQuestions(const HttpRequest &request, const ReplyPtr &reply)
{
    const auto user = m_auth.require(request, reply);
    if (!user)
        return;
    // Below the scorecard's green and amber: the stories worth telling again.
    constexpr double weakBelow = 7.0;
    constexpr int deckSize = 10;
    const auto questions = m_stories.weakQuestions(user->userId, weakBelow, deckSize);
    if (!questions) {
        // The database's own error text goes to the log, and the client gets a general message.
        qWarning().noquote() << "[Lumivale Server]" << questions.error();
        return reply->error(500, QStringLiteral("The database could not complete this request."));
    }
    reply->json(200, QJsonObject { { "questions", QJsonArray::fromStringList(*questions) } });
}

void AssistantApi::keepStory(const QString &userId, const QJsonObject &request, const QJsonObject &model,
    const QJsonObject &evaluation)
{
    // No story is an expected outcome, for instance for a score of 0, and is not logged.
    const auto story = MockInterview::storyFromEvaluation(request, model, evaluation);
    if (!story)
        return;
    // The evaluation reaches the user all the same: a story not kept is logged, not failed.
    if (const auto kept = m_stories.addFromPractice(userId, *story); !kept)
        qWarning().noquote() << "[Lumivale Server] A practice answer was not kept as a story:"
                             << kept.error();
}

void AssistantApi::transcribe(const HttpRequest &request, const ReplyPtr &reply)
{
    if (!m_auth.require(request, reply))
        return;
    // Sign-in comes first, so audio from an unknown caller is not parsed.
    const PracticeAudio audio = practiceAudio(request, transcriptionSampleRate);
    if (audio.status != 200)
        return reply->error(audio.status, audio.error);
    if (!m_speech.isAvailable())
        return reply->error(503, m_speech.unavailableReason());

    SttJob *job = m_speech.transcribe(audio.pcm, QStringLiteral("English"), this);
    if (QTcpSocket *client = reply->socket()) {
        connect(client, &QAbstractSocket::disconnected, job, [job] {
            job->abort();
            job->deleteLater();
        });
    }
    // The text is passed on as it comes, so an empty transcript is still a 200. A job that fails
    // gives 502, which sets it apart from the 503 for an unavailable provider.
    connect(job, &SttJob::finished, this, [reply, job](const QString &text) {
        job->deleteLater();
        reply->json(200, QJsonObject { { "text", text } });
    });
    connect(job, &SttJob::failed, this, [reply, job](const QString &message) {
        job->deleteLater();
        reply->error(502, message);
    });
}

} // namespace lumivale::server
