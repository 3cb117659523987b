#pragma once

#include "protocol/RealtimeMessages.h"
#include "server/config/TurnSettings.h"
#include "server/providers/LanguageModel.h"
#include "server/realtime/AnswerRelay.h"
#include "server/store/SessionRecordRow.h"
#include "speech/VoiceActivityDetector.h"

#include <QObject>
#include <QStringList>

#include <functional>

class QWebSocket;

namespace lumivale::server {

class SpeechToText;
struct StoryRow;
class TurnTaking;
using speech::VoiceActivityDetector;

// What the gateway learnt about a connection before it admitted it.
struct ConnectionContext {
    SessionRecordRow session; // empty when the client named no session
    QString language; // the query's spoken language, possibly empty
    // The user's stories switched on for live answers that best fit a
    // question, best first; none when unset.
    std::function<QList<StoryRow>(const QString &question)> stories;
};

// One admitted client socket: what the service can do (told first), its two
// audio channels, their transcripts and pause state, and the answers it asks for. Deletes itself (and the
// socket) once the socket disconnects. A client that stops reading is closed once more than maxSendQueueBytes
// wait unsent, rather than queued for without bound.
class ClientConnection : public QObject {
    Q_OBJECT
public:
    ClientConnection(QWebSocket *socket, ConnectionContext context, LanguageModel &model,
        SpeechToText &speech, qint64 maxSendQueueBytes, TurnSettings turns, QObject *parent);
    ~ClientConnection() override;

private:
    void onAudioFrame(const QByteArray &frame);
    void onTextMessage(const QString &text);
    void onUserVoiceChange(VoiceActivityDetector::Change change);
    void transcribeUser(const QByteArray &utterance);
    void onInterviewerTurn(const QString &text);
    void noteLine(const QString &speaker, const QString &text);
    void logSpeechFailure(const QString &message);
    // A prompt and the stories its system message carries.
    struct Prompt {
        QList<ChatMessage> messages;
        QList<protocol::StoryRef> stories;
    };
    AnswerRelay *startAnswer(const Prompt &prompt, AnswerRelay::Kind kind);
    void answer(const Prompt &prompt, AnswerRelay::Kind kind);
    Prompt detectedQuestionPrompt(const QString &question) const;
    void speculate(const QString &words);
    void dropSpeculation();
    void setPauseStatus(const QString &status);
    void send(const protocol::ServerMessage &message);
    QString spokenLanguage() const;
    // Grounded in the session and, for a question, in the stories that fit it.
    ChatMessage systemMessage(const QString &question = {}, QList<protocol::StoryRef> *used = nullptr) const;

    QWebSocket *m_socket;
    ConnectionContext m_context;
    LanguageModel &m_model;
    SpeechToText &m_speech;
    TurnTaking *m_interviewer; // the interviewer's side, cut into turns
    VoiceActivityDetector m_userVoice;
    QString m_pauseStatus;
    AnswerRelay *m_answer = nullptr;
    // An answer begun, and held back, while the interviewer pauses after what
    // sounds like a complete question; sent if their turn ends on those words.
    AnswerRelay *m_speculation = nullptr;
    QString m_speculationWords;
    int m_transcriptionsInFlight = 0;
    bool m_speechFailureLogged = false;
    QStringList m_recentLines; // the last lines of the call, context for detected questions
    qint64 m_maxSendQueueBytes;
    bool m_closing = false; // closed for not reading: nothing more is sent
};

} // namespace lumivale::server
