#include "server/assistant/AssistantApi.h"

#include "server/auth/BearerAuth.h"
#include "server/auth/TokenCheck.h"
#include "server/http/HttpRequest.h"
#include "server/http/HttpServer.h"
#include "server/providers/LanguageModel.h"
#include "server/store/Database.h"

#include <QSqlQuery>
#include <QTcpSocket>
#include <QUrl>

namespace lumivale::server {

namespace {

using Method = QHttpServerRequest::Method;

} // namespace

AssistantApi::AssistantApi(
    const TokenCheck &tokens, const BearerAuth &auth, LanguageModel &model, Database &db, QObject *parent)
    : QObject(parent)
    , m_tokens(tokens)
    , m_auth(auth)
    , m_model(model)
    , m_db(db)
{
}

void AssistantApi::registerRoutes(HttpServer &server)
{
    server.route(Method::Get, "/api/session/verify-token",
        [this](const HttpRequest &rq, const ReplyPtr &r) { verifyToken(rq, r); });
    server.route(Method::Get, "/health", [this](const HttpRequest &rq, const ReplyPtr &r) { health(rq, r); });
    const QList<QPair<QString, Result<MockInterview::Exchange> (*)(const QJsonObject &)>> practiceRoutes = {
        { "/api/mock-interview/generate-questions", &MockInterview::generateQuestions },
        { "/api/mock-interview/evaluate-response", &MockInterview::evaluateResponse },
        { "/api/mock-interview/ideal-answer", &MockInterview::idealAnswer },
    };
    for (const auto &[path, prepare] : practiceRoutes) {
        server.route(Method::Post, path,
            [this, prepare](const HttpRequest &rq, const ReplyPtr &r) { practice(rq, r, prepare); });
    }
}

void AssistantApi::verifyToken(const HttpRequest &request, const ReplyPtr &reply)
{
    const QString token = request.query().queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    const auto claims = m_tokens.verify(token);
    if (!claims)
        return reply->json(200, QJsonObject { { "valid", false } });
    reply->json(200,
        QJsonObject { { "valid", true }, { "email", claims->email }, { "expires_at", claims->expiresAt } });
}

void AssistantApi::health(const HttpRequest &, const ReplyPtr &reply)
{
    QSqlQuery probe(m_db.connection());
    const bool databaseOk = probe.exec(QStringLiteral("SELECT 1"));
    reply->json(databaseOk ? 200 : 503,
        QJsonObject { { "status", databaseOk ? "ok" : "database unavailable" },
            { "language_model", m_model.isAvailable() } });
}

void AssistantApi::practice(const HttpRequest &request, const ReplyPtr &reply,
    Result<MockInterview::Exchange> (*prepare)(const QJsonObject &))
{
    if (!m_auth.require(request, reply))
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
        connect(client, &QAbstractSocket::disconnected, stream, [stream] {
            stream->abort();
            stream->deleteLater();
        });
    }
    const auto validate = exchange->validate;
    connect(stream, &LlmStream::finished, this, [reply, validate, stream](const QString &text) {
        stream->deleteLater();
        const auto json = MockInterview::jsonInModelText(text);
        const auto valid = json ? validate(*json)
                                : Result<QJsonObject>::failure(QStringLiteral(
                                    "The language model gave an unusable answer: no JSON object."));
        if (!valid)
            return reply->error(502, valid.error());
        reply->json(200, *valid);
    });
    connect(stream, &LlmStream::failed, this, [reply, stream](const QString &message) {
        stream->deleteLater();
        reply->error(503, message);
    });
}

} // namespace lumivale::server
