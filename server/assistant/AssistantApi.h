#pragma once

#include "server/assistant/MockInterview.h"
#include "server/http/HttpReply.h"

#include <QObject>

namespace lumivale::server {

class BearerAuth;
class Database;
class HttpRequest;
class HttpServer;
class LanguageModel;
class TokenCheck;

// The assistant service's HTTP API: the token check, the practice-interview
// requests answered through the language model, and the health check. When
// no model is configured or it fails, the answer is an error status with a
// message, so that the client falls back to its own content.
class AssistantApi : public QObject {
    Q_OBJECT
public:
    AssistantApi(const TokenCheck &tokens, const BearerAuth &auth, LanguageModel &model, Database &db,
        QObject *parent = nullptr);

    void registerRoutes(HttpServer &server);

private:
    void verifyToken(const HttpRequest &request, const ReplyPtr &reply);
    void health(const HttpRequest &request, const ReplyPtr &reply);
    void practice(const HttpRequest &request, const ReplyPtr &reply,
        Result<MockInterview::Exchange> (*prepare)(const QJsonObject &));

    const TokenCheck &m_tokens;
    const BearerAuth &m_auth;
    LanguageModel &m_model;
    Database &m_db;
};

} // namespace lumivale::server
