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
class SpeechToText;
class StoryRepository;
class TokenCheck;

// The assistant service's HTTP API: the token check, the practice-interview
// requests answered through the language model, the transcription of a
// practice answer through the speech-to-text provider, and the health
// check. A scored practice answer is kept as one of the user's stories. When no provider is configured or it
// fails, the answer is an error status with a message, so that the client falls back to its own content.
class AssistantApi : public QObject {
    Q_OBJECT
public:
    // The rate of the raw audio the transcription takes; a WAV body must have it too.
    static constexpr int transcriptionSampleRate = 16000;

    AssistantApi(const TokenCheck &tokens, const BearerAuth &auth, LanguageModel &model, SpeechToText &speech,
        Database &db, StoryRepository &stories, QObject *parent = nullptr);

    void registerRoutes(HttpServer &server);

private:
    void verifyToken(const HttpRequest &request, const ReplyPtr &reply);
    void health(const HttpRequest &request, const ReplyPtr &reply);
    void practice(const HttpRequest &request, const ReplyPtr &reply,
        Result<MockInterview::Exchange> (*prepare)(const QJsonObject &));
    void transcribe(const HttpRequest &request, const ReplyPtr &reply);
    void weakQuestions(const HttpRequest &request, const ReplyPtr &reply);
    void keepStory(const QString &userId, const QJsonObject &request, const QJsonObject &model,
        const QJsonObject &evaluation);

    const TokenCheck &m_tokens;
    const BearerAuth &m_auth;
    LanguageModel &m_model;
    SpeechToText &m_speech;
    Database &m_db;
    StoryRepository &m_stories;
};

} // namespace lumivale::server
