#pragma once

#include "protocol/RealtimeMessages.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace lumivale::server {

class LlmStream;

// Passes one model answer to the client as "llm_token" pieces ended by
// "llm_end", or as the provider-unavailable error. For a screenshot the
// answer's first line names the problem: it is held back and announced as
// "question_detected" (speaker "Screen") before the rest is streamed.
class AnswerRelay : public QObject {
    Q_OBJECT
public:
    enum class Kind { Plain, ScreenProblem };
    using Send = std::function<void(const protocol::ServerMessage &message)>;

    AnswerRelay(Kind kind, Send send, QObject *parent);
    ~AnswerRelay() override;

    // The stories the answer's prompt carried, named in its "llm_end".
    void setStories(QList<protocol::StoryRef> stories) { m_stories = std::move(stories); }
    // Takes the stream (made with this relay as its parent) and relays it.
    void relay(LlmStream *stream);
    // Stops relaying: nothing more is sent.
    void cancel();
    // An answer begun before its question is sure: what it would send is
    // kept back, in order, until release() (or dropped by cancel()).
    void hold() { m_held = true; }
    void release();

signals:
    void done();

private:
    void onToken(const QString &piece);
    void onFinished();
    void onFailed(const QString &message);
    void announce(const QString &problem, const QString &answerSoFar);
    void deliver(const protocol::ServerMessage &message);
    void finish();

    Kind m_kind;
    Send m_send;
    LlmStream *m_stream = nullptr;
    bool m_announced = false;
    QString m_head; // a screen answer until its first line is complete
    bool m_held = false;
    bool m_finishedWhileHeld = false;
    QList<protocol::ServerMessage> m_kept;
    QList<protocol::StoryRef> m_stories;
};

} // namespace lumivale::server
