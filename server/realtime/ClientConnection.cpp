/*
 * Serves one connected client: audio frames and text messages come in, and transcripts, pause
 * states, detected questions and answers go out through send(). Interviewer audio passes through a
 * TurnTaking, whose signals drive the pause state, an answer begun early and the finished turn;
 * user audio is cut by a plain voice detector and transcribed utterance by utterance. A finished
 * turn either turns the held-back answer into the current one or drops it. Final lines of both
 * sides gather in m_recentLines, the context for detected questions. Once m_closing is set, no
 * message is sent and no answer begun.
 */
#include "server/realtime/ClientConnection.h"

#include "protocol/AudioFrame.h"
#include "protocol/CloseCodes.h"
#include "protocol/RealtimeMessages.h"
#include "server/providers/SpeechToText.h"
#include "server/realtime/ClientMessages.h"
#include "server/realtime/GroundingPrompt.h"
#include "server/realtime/QuestionDetector.h"
#include "server/realtime/SocketClosing.h"
#include "server/realtime/TurnTaking.h"
#include "server/store/StoryRepository.h"

#include <QDebug>
#include <QWebSocket>

namespace lumivale::server {

namespace {

// Bounds the user's side only; utterances beyond it are dropped, not queued.
constexpr int kMaxTranscriptionsInFlight = 4;
// The pause state and detected questions follow the interviewer's side.
constexpr int Interviewer = int(protocol::Channel::Interviewer);
constexpr int User = int(protocol::Channel::User);
constexpr qsizetype kRecentLines = 12;

const QString kIdle = QStringLiteral("idle");
const QString kSpeaking = QStringLiteral("speaking");
const QString kPausing = QStringLiteral("pausing");
const QString kTriggered = QStringLiteral("triggered");

QString speakerOf(int channel)
{
    return channel == User ? QStringLiteral("You") : QStringLiteral("Interviewer");
}

} // namespace

ClientConnection::ClientConnection(QWebSocket *socket, ConnectionContext context, LanguageModel &model,
    SpeechToText &speech, qint64 maxSendQueueBytes, TurnSettings turns, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_context(std::move(context))
    , m_model(model)
    , m_speech(speech)
    , m_interviewer(new TurnTaking(
          speech, turns, [this] { return spokenLanguage(); }, {}, this))
    , m_pauseStatus(kIdle)
    , m_maxSendQueueBytes(maxSendQueueBytes)
{
    socket->setParent(this);
    connect(socket, &QWebSocket::binaryMessageReceived, this, &ClientConnection::onAudioFrame);
    connect(socket, &QWebSocket::textMessageReceived, this, &ClientConnection::onTextMessage);
    // Deferred rather than immediate: the signal comes from the socket, a child of this object,
    // which has to survive until its handlers have returned.
    connect(socket, &QWebSocket::disconnected, this, &QObject::deleteLater);

    // The pause state follows the interviewer's side: it is their pause that
    // may end a question.
    connect(m_interviewer, &TurnTaking::speechStarted, this, [this] { setPauseStatus(kSpeaking); });
    connect(m_interviewer, &TurnTaking::speechResumed, this, [this] { setPauseStatus(kSpeaking); });
    connect(m_interviewer, &TurnTaking::pauseStarted, this, [this] { setPauseStatus(kPausing); });
    // Noise only undoes a pause. If the state is already "triggered", a discarded noise leaves it
    // alone.
    connect(m_interviewer, &TurnTaking::noiseDiscarded, this, [this] {
        if (m_pauseStatus == kPausing)
            setPauseStatus(kIdle);
    });
    connect(m_interviewer, &TurnTaking::heard, this, &ClientConnection::speculate);
    connect(m_interviewer, &TurnTaking::abandoned, this, &ClientConnection::dropSpeculation);
    connect(m_interviewer, &TurnTaking::turnEnded, this, &ClientConnection::onInterviewerTurn);
    connect(m_interviewer, &TurnTaking::interim, this, [this](const QString &words) {
        send(protocol::Transcript { words, false, speakerOf(Interviewer) });
    });
    connect(m_interviewer, &TurnTaking::transcriptionFailed, this, &ClientConnection::logSpeechFailure);

    // First, so the HUD can tell a quiet call from one nobody will transcribe.
    send(protocol::Capabilities { m_speech.isAvailable(), m_model.isAvailable() });
}

ClientConnection::~ClientConnection()
{
    // The relays hold a callback into this object. Its members are gone by the time QObject
    // deletes its children, so both are cancelled while send() can still run.
    if (m_answer)
        m_answer->cancel();
    if (m_speculation)
        m_speculation->cancel();
}

void ClientConnection::onAudioFrame(const QByteArray &frame)
{
    // A frame that cannot be decoded is skipped, and the connection stays open.
    const Result<protocol::DecodedFrame> decoded = protocol::decodeFrame(frame);
    if (!decoded)
        return;
    // Whatever is not the interviewer's channel is taken as the user's below.
    if (int(decoded->channel) == Interviewer)
        return m_interviewer->feed(decoded->pcm.data(), decoded->pcm.size());
    const auto change = m_userVoice.feed(decoded->pcm.data(), decoded->pcm.size());
    if (change != VoiceActivityDetector::Change::None)
        onUserVoiceChange(change);
}

void ClientConnection::onUserVoiceChange(VoiceActivityDetector::Change change)
{
    // Only the end of an utterance matters on this side; the user's voice never touches the pause
    // state.
    if (change == VoiceActivityDetector::Change::UtteranceEnded)
        transcribeUser(m_userVoice.takeUtterance());
}

void ClientConnection::transcribeUser(const QByteArray &utterance)
{
    // The utterance has already been taken from the detector, so returning here loses it: with
    // four jobs in flight, a fifth utterance is never transcribed.
    if (!m_speech.isAvailable() || m_transcriptionsInFlight >= kMaxTranscriptionsInFlight)
        return;
    // Each way a job can end has to give its slot back exactly once. Four slots lost would leave
    // the user without transcripts for the rest of the connection.
    ++m_transcriptionsInFlight;
    SttJob *job = m_speech.transcribe(utterance, spokenLanguage(), this);
    connect(job, &SttJob::finished, this, [this, job](const QString &text) {
        --m_transcriptionsInFlight;
        job->deleteLater();
        if (const QString line = text.trimmed(); !line.isEmpty()) {
            send(protocol::Transcript { line, true, speakerOf(User) });
            noteLine(speakerOf(User), line);
        }
    });
    connect(job, &SttJob::failed, this, [this, job](const QString &message) {
        --m_transcriptionsInFlight;
        job->deleteLater();
        logSpeechFailure(message);
    });
}

void ClientConnection::logSpeechFailure(const QString &message)
{
    // std::exchange returns the old flag, so the first failure is logged and later ones stay
    // silent, whichever side they come from.
    if (!std::exchange(m_speechFailureLogged, true))
        qWarning().noquote() << "[Lumivale Server] Speech-to-text failed:" << message;
}

void ClientConnection::onInterviewerTurn(const QString &text)
{
    // A turn whose words came after the interviewer started talking again
    // leaves the pause state to the newer speech.
    const bool stillPausing = m_pauseStatus == kPausing;
    // A turn without words sends no transcript and leaves no line behind, but it still ends the
    // pause and any answer begun on it.
    if (text.isEmpty()) {
        dropSpeculation();
        if (stillPausing)
            setPauseStatus(kIdle);
        return;
    }
    // The final transcript goes out before the question is announced and before any answer to it
    // is released or started.
    send(protocol::Transcript { text, true, speakerOf(Interviewer) });
    if (looksLikeQuestion(text)) {
        if (stillPausing)
            setPauseStatus(kTriggered);
        send(protocol::QuestionDetected { text, speakerOf(Interviewer) });
        // The match is exact. If the answer was begun on "What is a mutex?" and the turn ends as
        // "What is a mutex? And a semaphore?", it is dropped and a new one is started on the full
        // text.
        if (m_speculation && m_speculationWords == text) {
            // The answer already begun on these words becomes the answer.
            if (m_answer) {
                m_answer->cancel();
                m_answer->deleteLater();
            }
            // Emptying m_speculation keeps a later dropSpeculation() from cancelling what is now
            // the current answer. m_answer is set before release(), so the done handler from
            // startAnswer() finds it there.
            m_answer = std::exchange(m_speculation, nullptr);
            m_speculationWords.clear();
            m_answer->release();
        } else {
            dropSpeculation();
            answer(detectedQuestionPrompt(text), AnswerRelay::Kind::Plain);
        }
    } else {
        dropSpeculation();
        if (stillPausing)
            setPauseStatus(kIdle);
    }
    // Noted only after the prompt is built; otherwise the question would appear twice in it, as
    // recent conversation and as the question itself.
    noteLine(speakerOf(Interviewer), text);
}

void ClientConnection::noteLine(const QString &speaker, const QString &text)
{
    // Only final lines get here, from both speakers in the order they were finished. The
    // thirteenth line pushes out the first.
    m_recentLines.append(speaker + QStringLiteral(": ") + text);
    if (m_recentLines.size() > kRecentLines)
        m_recentLines.removeFirst();
}

void ClientConnection::speculate(const QString &words)
{
    // New words make the earlier guess stale, so it goes even when no new one is started below.
    dropSpeculation();
    if (m_closing || !m_model.isAvailable() || turnEnding(words) != TurnEnding::Question)
        return;
    m_speculation = startAnswer(detectedQuestionPrompt(words), AnswerRelay::Kind::Plain);
    // Held before control returns to the event loop, so that what arrives later waits for the turn
    // to end.
    m_speculation->hold();
    m_speculationWords = words;
}

void ClientConnection::dropSpeculation()
{
    if (!m_speculation)
        return;
    // Aborting the stream aborts its request: the provider stops working on it.
    m_speculation->cancel();
    m_speculation->deleteLater();
    m_speculation = nullptr;
    m_speculationWords.clear();
}

ClientConnection::Prompt ClientConnection::detectedQuestionPrompt(const QString &question) const
{
    // With one earlier line the user message reads "Recent conversation:", "You: Hello", a blank
    // line, then "The interviewer just asked: What is a mutex?". Without earlier lines it is the
    // last sentence alone.
    QString prompt;
    if (!m_recentLines.isEmpty())
        prompt
            = QStringLiteral("Recent conversation:\n") + m_recentLines.join(u'\n') + QStringLiteral("\n\n");
    prompt += QStringLiteral("The interviewer just asked: ") + question;
    Prompt grounded;
    // Stories are chosen by the question alone, not by the conversation around it. systemMessage()
    // fills grounded.stories as a side effect, so that the relay can be told which ones were used.
    grounded.messages
        = { systemMessage(question, &grounded.stories), ChatMessage { QStringLiteral("user"), prompt, {} } };
    return grounded;
}

void ClientConnection::onTextMessage(const QString &text)
{
    // A message that was not admitted matches neither branch and is ignored without a reply.
    const ClientMessage message = parseClientMessage(text);
    if (const auto *ask = std::get_if<AskQuestion>(&message)) {
        Prompt prompt;
        // The order is system message, earlier exchanges oldest first, then the new question.
        prompt.messages = { systemMessage(ask->text, &prompt.stories) };
        prompt.messages += ask->history;
        prompt.messages.append({ QStringLiteral("user"), ask->text, {} });
        answer(prompt, AnswerRelay::Kind::Plain);
    } else if (const auto *read = std::get_if<ReadScreen>(&message)) {
        if (read->image.isEmpty())
            return send(protocol::ServiceError { protocol::ServiceError::providerUnavailable,
                QStringLiteral("The screenshot could not be read.") });
        // No question is passed to systemMessage(), so no stories are looked up and the list
        // handed to the relay is empty.
        answer({ { systemMessage(),
                     ChatMessage { QStringLiteral("user"), screenReadingInstruction(read->targetLanguage),
                         read->image } },
                   {} },
            AnswerRelay::Kind::ScreenProblem);
    }
}

AnswerRelay *ClientConnection::startAnswer(const Prompt &prompt, AnswerRelay::Kind kind)
{
    auto *relay = new AnswerRelay(
        kind, [this](const protocol::ServerMessage &message) { send(message); }, this);
    relay->setStories(prompt.stories);
    // A relay that was replaced may still report done; the comparison keeps it from clearing the
    // pointer to its successor.
    connect(relay, &AnswerRelay::done, this, [this, relay] {
        relay->deleteLater();
        if (m_answer == relay)
            m_answer = nullptr;
    });
    // Comes last, so that an answer that ends at once already has its stories and its done handler
    // in place.
    relay->relay(m_model.complete(m_context.session.model, prompt.messages, relay));
    return relay;
}

void ClientConnection::answer(const Prompt &prompt, AnswerRelay::Kind kind)
{
    if (m_closing)
        return;
    // A new question replaces the one being answered: the client starts a
    // new answer on it, so the old tokens would only garble that answer.
    if (m_answer) {
        m_answer->cancel();
        m_answer->deleteLater();
    }
    m_answer = startAnswer(prompt, kind);
}

void ClientConnection::setPauseStatus(const QString &status)
{
    // Only changes reach the client: speech that resumes while the state is still "speaking" sends
    // nothing.
    if (m_pauseStatus == status)
        return;
    m_pauseStatus = status;
    send(protocol::PauseStatus { status });
}

void ClientConnection::send(const protocol::ServerMessage &message)
{
    if (m_closing)
        return;
    // Measured before each message. With a limit of 1048576 bytes, exactly that many waiting still
    // lets the message through, and one more closes the connection.
    if (m_socket->bytesToWrite() > m_maxSendQueueBytes) {
        // Set before anything is cancelled, so that a send() made from within those calls returns
        // at once instead of closing a second time.
        m_closing = true;
        // The caller may be this very relay passing on a piece of its answer, so it is cancelled
        // here but not deleted.
        if (m_answer)
            m_answer->cancel();
        dropSpeculation();
        qInfo().noquote() << "[Lumivale Server] Realtime connection closed: the client stopped reading,"
                          << m_socket->bytesToWrite() << "bytes were waiting";
        closeSocket(m_socket, QWebSocketProtocol::CloseCode(quint16(protocol::CloseCode::NotReading)),
            QStringLiteral("The client stopped reading; too many messages were waiting"));
        return;
    }
    m_socket->sendTextMessage(protocol::encode(message));
}

QString ClientConnection::spokenLanguage() const
{
    // The connection's own language wins over the session's. Both may be empty; groundingPrompt()
    // then falls back to English.
    return m_context.language.isEmpty() ? m_context.session.language : m_context.language;
}

ChatMessage ClientConnection::systemMessage(const QString &question, QList<protocol::StoryRef> *used) const
{
    StorySection stories;
    // A blank question would match nothing meaningful, and the lookup function may be unset;
    // either way the prompt goes without stories.
    if (m_context.stories && !question.trimmed().isEmpty())
        stories = storySection(m_context.stories(question));
    if (used)
        *used = stories.used;
    return { QStringLiteral("system"), groundingPrompt(m_context.session, spokenLanguage(), stories.text),
        {} };
}

} // namespace lumivale::server
