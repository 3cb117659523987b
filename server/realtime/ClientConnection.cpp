#include "server/realtime/ClientConnection.h"

#include "protocol/AudioFrame.h"
#include "protocol/CloseCodes.h"
#include "protocol/RealtimeMessages.h"
#include "server/providers/SpeechToText.h"
#include "server/realtime/ClientMessages.h"
#include "server/realtime/GroundingPrompt.h"
#include "server/realtime/QuestionDetector.h"
#include "server/realtime/SocketClosing.h"

#include <QDebug>
#include <QWebSocket>

namespace lumivale::server {

namespace {

constexpr int kMaxTranscriptionsInFlight = 4;
// The pause state and detected questions follow the interviewer's side.
constexpr int Interviewer = int(protocol::Channel::Interviewer);
constexpr qsizetype kRecentLines = 12;

const QString kIdle = QStringLiteral("idle");
const QString kSpeaking = QStringLiteral("speaking");
const QString kPausing = QStringLiteral("pausing");
const QString kTriggered = QStringLiteral("triggered");

QString speakerOf(int channel)
{
    return channel == int(protocol::Channel::User) ? QStringLiteral("You") : QStringLiteral("Interviewer");
}

} // namespace

ClientConnection::ClientConnection(QWebSocket *socket, ConnectionContext context, LanguageModel &model,
    SpeechToText &speech, qint64 maxSendQueueBytes, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_context(std::move(context))
    , m_model(model)
    , m_speech(speech)
    , m_pauseStatus(kIdle)
    , m_maxSendQueueBytes(maxSendQueueBytes)
{
    socket->setParent(this);
    connect(socket, &QWebSocket::binaryMessageReceived, this, &ClientConnection::onAudioFrame);
    connect(socket, &QWebSocket::textMessageReceived, this, &ClientConnection::onTextMessage);
    connect(socket, &QWebSocket::disconnected, this, &QObject::deleteLater);
    // First, so the HUD can tell a quiet call from one nobody will transcribe.
    send(protocol::Capabilities { m_speech.isAvailable(), m_model.isAvailable() });
}

ClientConnection::~ClientConnection()
{
    if (m_answer)
        m_answer->cancel();
}

void ClientConnection::onAudioFrame(const QByteArray &frame)
{
    const Result<protocol::DecodedFrame> decoded = protocol::decodeFrame(frame);
    if (!decoded)
        return;
    const int channel = int(decoded->channel);
    VoiceActivityDetector &voice = m_voice[channel - 1];
    const auto change = voice.feed(decoded->pcm.data(), decoded->pcm.size());
    if (change != VoiceActivityDetector::Change::None)
        onVoiceChange(channel, change);
}

void ClientConnection::onVoiceChange(int channel, VoiceActivityDetector::Change change)
{
    using Change = VoiceActivityDetector::Change;
    if (change == Change::UtteranceEnded) {
        transcribe(channel, m_voice[channel - 1].takeUtterance());
        return;
    }
    // The pause state follows the interviewer's side: it is their pause that
    // may end a question.
    if (channel != Interviewer)
        return;
    switch (change) {
    case Change::SpeechStarted:
    case Change::SpeechResumed:
        return setPauseStatus(kSpeaking);
    case Change::PauseStarted:
        return setPauseStatus(kPausing);
    case Change::NoiseDiscarded:
        return setPauseStatus(kIdle);
    case Change::None:
    case Change::UtteranceEnded:
        return;
    }
}

void ClientConnection::transcribe(int channel, const QByteArray &utterance)
{
    if (!m_speech.isAvailable() || m_transcriptionsInFlight >= kMaxTranscriptionsInFlight) {
        if (channel == Interviewer && m_pauseStatus == kPausing)
            setPauseStatus(kIdle);
        return;
    }
    ++m_transcriptionsInFlight;
    SttJob *job = m_speech.transcribe(utterance, spokenLanguage(), this);
    connect(job, &SttJob::finished, this, [this, job, channel](const QString &text) {
        --m_transcriptionsInFlight;
        job->deleteLater();
        onTranscribed(channel, text.trimmed());
    });
    connect(job, &SttJob::failed, this, [this, job, channel](const QString &message) {
        --m_transcriptionsInFlight;
        job->deleteLater();
        if (!std::exchange(m_speechFailureLogged, true))
            qWarning().noquote() << "[Lumivale Server] Speech-to-text failed:" << message;
        onTranscribed(channel, {});
    });
}

void ClientConnection::onTranscribed(int channel, const QString &text)
{
    // A reply to an utterance the interviewer has since talked past leaves
    // the pause state to the newer speech.
    const bool stillPausing = channel == Interviewer && m_pauseStatus == kPausing;
    if (text.isEmpty()) {
        if (stillPausing)
            setPauseStatus(kIdle);
        return;
    }
    send(protocol::Transcript { text, true, speakerOf(channel) });
    if (channel == Interviewer && looksLikeQuestion(text)) {
        if (stillPausing)
            setPauseStatus(kTriggered);
        send(protocol::QuestionDetected { text, speakerOf(channel) });
        answerDetectedQuestion(text);
    } else if (stillPausing) {
        setPauseStatus(kIdle);
    }
    m_recentLines.append(speakerOf(channel) + QStringLiteral(": ") + text);
    if (m_recentLines.size() > kRecentLines)
        m_recentLines.removeFirst();
}

void ClientConnection::answerDetectedQuestion(const QString &question)
{
    QString prompt;
    if (!m_recentLines.isEmpty())
        prompt
            = QStringLiteral("Recent conversation:\n") + m_recentLines.join(u'\n') + QStringLiteral("\n\n");
    prompt += QStringLiteral("The interviewer just asked: ") + question;
    answer({ systemMessage(), ChatMessage { QStringLiteral("user"), prompt, {} } }, AnswerRelay::Kind::Plain);
}

void ClientConnection::onTextMessage(const QString &text)
{
    const ClientMessage message = parseClientMessage(text);
    if (const auto *ask = std::get_if<AskQuestion>(&message)) {
        QList<ChatMessage> messages { systemMessage() };
        messages += ask->history;
        messages.append({ QStringLiteral("user"), ask->text, {} });
        answer(std::move(messages), AnswerRelay::Kind::Plain);
    } else if (const auto *read = std::get_if<ReadScreen>(&message)) {
        if (read->image.isEmpty())
            return send(protocol::ServiceError { protocol::ServiceError::providerUnavailable,
                QStringLiteral("The screenshot could not be read.") });
        answer({ systemMessage(),
                   ChatMessage { QStringLiteral("user"), screenReadingInstruction(read->targetLanguage),
                       read->image } },
            AnswerRelay::Kind::ScreenProblem);
    }
}

void ClientConnection::answer(QList<ChatMessage> messages, AnswerRelay::Kind kind)
{
    if (m_closing)
        return;
    // A new question replaces the one being answered: the client starts a
    // new answer on it, so the old tokens would only garble that answer.
    if (m_answer) {
        m_answer->cancel();
        m_answer->deleteLater();
    }
    auto *relay = new AnswerRelay(
        kind, [this](const protocol::ServerMessage &message) { send(message); }, this);
    m_answer = relay;
    connect(relay, &AnswerRelay::done, this, [this, relay] {
        relay->deleteLater();
        if (m_answer == relay)
            m_answer = nullptr;
    });
    relay->relay(m_model.complete(m_context.session.model, messages, relay));
}

void ClientConnection::setPauseStatus(const QString &status)
{
    if (m_pauseStatus == status)
        return;
    m_pauseStatus = status;
    send(protocol::PauseStatus { status });
}

void ClientConnection::send(const protocol::ServerMessage &message)
{
    if (m_closing)
        return;
    if (m_socket->bytesToWrite() > m_maxSendQueueBytes) {
        m_closing = true;
        if (m_answer)
            m_answer->cancel();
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
    return m_context.language.isEmpty() ? m_context.session.language : m_context.language;
}

ChatMessage ClientConnection::systemMessage() const
{
    return { QStringLiteral("system"), groundingPrompt(m_context.session, spokenLanguage()), {} };
}

} // namespace lumivale::server
