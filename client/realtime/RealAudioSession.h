#pragma once

#include "client/audio/LiveAudio.h"
#include "client/audio/LocalPauseDetector.h"
#include "client/realtime/AnswerStream.h"
#include "client/realtime/QAHistoryModel.h"
#include "client/realtime/RealtimeConnection.h"
#include "client/realtime/TranscriptModel.h"
#include "core/Result.h"
#include "protocol/RealtimeMessages.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QVariant>
#include <QtQmlIntegration>

#include <functional>
#include <optional>

namespace lumivale {
class LocalStorage;
}

namespace lumivale::realtime {

// The screen as Base64 text (possibly a data URL), or why there is none.
using ScreenGrab = std::function<Result<QString>()>;

// The live-session engine: one realtime socket, the call's audio, and the
// transcript, question and answer state that the live HUD renders. The
// streamed answer's bookkeeping is AnswerStream's; this class ties the
// socket's messages, the audio and the history to it.
class RealAudioSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by LiveSessionFactory.create() for the live HUD")

    Q_PROPERTY(lumivale::realtime::TranscriptModel *transcriptList READ transcriptList CONSTANT)
    Q_PROPERTY(QString interimText READ interimText NOTIFY interimTextChanged)
    Q_PROPERTY(
        QString currentQuestion READ currentQuestion WRITE setCurrentQuestion NOTIFY currentQuestionChanged)
    // The answer on screen as one text. A view that draws it follows answerGrew and
    // answerReplaced instead, so that it formats only what each refresh added.
    Q_PROPERTY(QString fullAnswer READ fullAnswer WRITE setFullAnswer NOTIFY fullAnswerChanged)
    Q_PROPERTY(bool isGenerating READ isGenerating NOTIFY isGeneratingChanged)
    Q_PROPERTY(QString sourceType READ sourceType NOTIFY sourceTypeChanged)
    Q_PROPERTY(lumivale::realtime::QAHistoryModel *qaHistory READ qaHistory CONSTANT)
    Q_PROPERTY(int currentQAIndex READ currentQAIndex NOTIFY currentQAIndexChanged)
    // How long the shown answer took to start ("heard 0.34 s · first word 0.41 s"): from the
    // interviewer's pause to the question, and to the answer's first word. Empty when unknown.
    Q_PROPERTY(QString answerLatency READ answerLatency NOTIFY answerLatencyChanged)
    // The titles of the user's stories the shown answer drew on.
    Q_PROPERTY(QStringList answerStories READ answerStories NOTIFY answerStoriesChanged)
    Q_PROPERTY(QString pauseStatus READ pauseStatus NOTIFY pauseStatusChanged)
    Q_PROPERTY(bool isWaitingForPause READ isWaitingForPause NOTIFY pauseStatusChanged)
    Q_PROPERTY(bool isMicActive READ isMicActive NOTIFY isMicActiveChanged)
    Q_PROPERTY(bool isSharedAudioActive READ isSharedAudioActive NOTIFY isSharedAudioActiveChanged)
    Q_PROPERTY(bool isSpeaking READ isSpeaking NOTIFY isSpeakingChanged)
    Q_PROPERTY(double volumeLevel READ volumeLevel NOTIFY volumeLevelChanged)
    // Text, or undefined when there is no problem.
    Q_PROPERTY(QVariant micError READ micError NOTIFY micErrorChanged)
    Q_PROPERTY(QString selectedLanguage READ selectedLanguage WRITE setSelectedLanguage NOTIFY
            selectedLanguageChanged)
    // The connection indicator: its state, the reconnection attempt under
    // way, and the reason the service gave when it refused the session.
    Q_PROPERTY(lumivale::realtime::RealtimeConnection::State connectionState READ connectionState NOTIFY
            connectionStateChanged)
    Q_PROPERTY(int reconnectAttempt READ reconnectAttempt NOTIFY connectionStateChanged)
    Q_PROPERTY(QString connectionRefusal READ connectionRefusal NOTIFY connectionStateChanged)
    // Why the last screen read got no image, in the platform's words; empty after one that did.
    Q_PROPERTY(QString screenCaptureError READ screenCaptureError NOTIFY screenCaptureErrorChanged)
    Q_PROPERTY(int connectionRefusalCode READ connectionRefusalCode NOTIFY connectionStateChanged)
    // What the connected service said it lacks, one line per missing provider;
    // empty when it lacks nothing, or said nothing (an older service).
    Q_PROPERTY(QString serviceNotice READ serviceNotice NOTIFY serviceCapabilitiesChanged)
    // False only when the connected service said it has no speech recognizer.
    Q_PROPERTY(bool serviceTranscribes READ serviceTranscribes NOTIFY serviceCapabilitiesChanged)

public:
    struct Settings {
        QString token;
        QString selectedLanguage = QStringLiteral("English");
        QString wsUrl;
        std::optional<QString> sessionId;
        // The output device whose sound is the meeting's audio, chosen before the session.
        QString initialSharedOutput;
    };
    struct Services {
        LocalStorage &storage;
        ScreenGrab captureScreen;
        audio::AudioBackends audio;
    };

    static constexpr int answerRefreshMs = AnswerStream::refreshMs;
    static constexpr int questionRetryMs = 200;
    static constexpr int questionRetryLimit = 25;

    RealAudioSession(Settings settings, Services services, QObject *parent = nullptr);
    ~RealAudioSession() override;

    // Opens the connection, starts the microphone and attaches the initial meeting audio.
    void start();
    // Ends the connection for good and stops all capture.
    void dispose();

    bool isConnected() const { return m_connection.isOpen(); }
    RealtimeConnection::State connectionState() const { return m_connection.state(); }
    int reconnectAttempt() const { return m_connection.reconnectAttempt(); }
    const QString &connectionRefusal() const { return m_connection.refusalReason(); }
    int connectionRefusalCode() const { return m_connection.refusalCode(); }

    TranscriptModel *transcriptList() { return &m_transcript; }
    QAHistoryModel *qaHistory() { return &m_history; }
    const QString &interimText() const { return m_interimText; }
    const QString &currentQuestion() const { return m_currentQuestion; }
    const QString &fullAnswer() const { return m_answer.shownAnswer(); }
    bool isGenerating() const { return m_answer.shownGenerating(); }
    // The last piece the shown answer received: text, or null when none is streaming.
    QVariant streamingToken() const
    {
        const std::optional<QString> &token = m_answer.shownStreamingToken();
        return token ? QVariant(*token) : QVariant();
    }
    const QString &sourceType() const { return m_sourceType; }
    int currentQAIndex() const { return m_currentQAIndex; }
    QString answerLatency() const;
    QStringList answerStories() const;
    const QString &pauseStatus() const { return m_pauseStatus; }
    bool isWaitingForPause() const { return m_pauseStatus == QLatin1String("pausing"); }
    bool isMicActive() const { return m_audio.isMicActive(); }
    bool isSharedAudioActive() const { return m_audio.isSharedAudioActive(); }
    bool isSpeaking() const { return m_audio.isSpeaking(); }
    double volumeLevel() const { return m_audio.volumeLevel(); }
    QVariant micError() const
    {
        return m_audio.micError().isNull() ? QVariant() : QVariant(m_audio.micError());
    }
    const QString &selectedLanguage() const { return m_settings.selectedLanguage; }
    const QString &screenCaptureError() const { return m_screenCaptureError; }
    QString serviceNotice() const;
    bool serviceTranscribes() const { return m_capabilities.speechToText.value_or(true); }

    // Each of these opens a new connection with the new query.
    void setToken(const QString &token);
    void setWsUrl(const QString &wsUrl);
    void setSessionId(const std::optional<QString> &sessionId);
    // Also restarts the microphone side, so the recogniser takes the new language.
    void setSelectedLanguage(const QString &language);

    Q_INVOKABLE void askQuestion(const QString &text, const QString &source = QStringLiteral("Audio"));
    Q_INVOKABLE bool solveCodingScreen(
        const QString &language = QStringLiteral("Python"), const QString &image = {});
    Q_INVOKABLE bool take_screenshot_of_code(
        const QString &language = QStringLiteral("Python"), const QString &image = {})
    {
        return solveCodingScreen(language, image);
    }
    Q_INVOKABLE bool takeScreenshotOfCode(
        const QString &language = QStringLiteral("Python"), const QString &image = {})
    {
        return solveCodingScreen(language, image);
    }
    Q_INVOKABLE void goToPrevQA();
    Q_INVOKABLE void goToNextQA();
    Q_INVOKABLE void clearAnswer();
    Q_INVOKABLE void clearTranscripts();
    Q_INVOKABLE void setCurrentQuestion(const QString &text);
    Q_INVOKABLE void setFullAnswer(const QString &text);

    Q_INVOKABLE void startRealAudio();
    Q_INVOKABLE void stopRealAudio();
    Q_INVOKABLE void toggleMic();
    Q_INVOKABLE void toggleSharedAudio() { m_audio.toggleSharedAudio(); }
    // The choice that toggleSharedAudio() asks for: output devices as
    // {id, description} maps, the default one first to preselect it.
    Q_INVOKABLE QVariantList meetingAudioOutputs() const;
    Q_INVOKABLE void chooseMeetingAudio(const QString &outputId) { m_audio.chooseMeetingAudio(outputId); }
    Q_INVOKABLE void cancelMeetingAudioChoice()
    {
        m_audio.cancelMeetingAudioChoice(QStringLiteral("The choice was cancelled"));
    }

    // A message from the service, exactly as it arrives on the socket.
    void handleMessage(const QString &message);

signals:
    void interimTextChanged();
    void currentQuestionChanged();
    // The shown answer changed: either it grew by `tail` at its end, or it was
    // replaced by `answer` (a new question, paging, a status line, a failure).
    // fullAnswerChanged follows either.
    void answerGrew(const QString &tail);
    void answerReplaced(const QString &answer);
    void fullAnswerChanged();
    void isGeneratingChanged();
    void sourceTypeChanged();
    void currentQAIndexChanged();
    void answerLatencyChanged();
    void answerStoriesChanged();
    void pauseStatusChanged();
    void isMicActiveChanged();
    void isSharedAudioActiveChanged();
    void isSpeakingChanged();
    void volumeLevelChanged();
    void micErrorChanged();
    void selectedLanguageChanged();
    void connectionStateChanged();
    void screenCaptureErrorChanged();
    void serviceCapabilitiesChanged();
    void meetingAudioChoiceRequested();
    // A modal notice for the user (a meeting-audio choice without audio).
    void alertRequested(const QString &text);

private:
    enum class QuestionSource { Asked, Detected };
    struct PendingQuestion {
        QString text;
        int retries = 0;
    };

    void connectSocket();
    void onMessage(const protocol::ServerMessage &message);
    // The recogniser's results: the user's own lines, and the local pause detector while offline.
    void handleSpeechResults(const QList<audio::SpeechResult> &results, int firstChanged);
    // The history lines an "ask_question" carries, from the last four entries.
    QList<protocol::HistoryLine> questionHistory() const;
    void onTranscript(const protocol::Transcript &message);
    void startQuestion(const QString &text, const QString &sourceWord, QuestionSource origin);
    void send(const protocol::ClientMessage &message);
    // Sends every waiting question if the socket is open; false otherwise.
    bool sendPendingQuestions();
    void retryPendingQuestions();
    enum class AnswerOutcome { Answered, Failed };
    void storeNewestAnswer(const QString &answer, AnswerOutcome outcome = AnswerOutcome::Answered);
    void selectEntry(int index);
    void onAnswerShown(AnswerStream::Shown shown);

    void setInterimText(const QString &text);
    void setSourceType(const QString &sourceType);
    void setCurrentQAIndex(int index);
    // The newest answer's first word has come: its latency is known.
    void noteFirstWord();
    void setPauseStatus(const QString &status);
    void setScreenCaptureError(const QString &error);
    void setCapabilities(const protocol::Capabilities &capabilities);

    Settings m_settings;
    Services m_services;
    RealtimeConnection m_connection;
    audio::LiveAudio m_audio;
    audio::LocalPauseDetector m_pauseDetector;
    TranscriptModel m_transcript;
    QAHistoryModel m_history;
    // The answer's latency: when the interviewer's pause was first reported,
    // and when the newest question's clock started (-1: none running).
    QElapsedTimer m_clock;
    qint64 m_pauseSeenAt = -1;
    qint64 m_answerClockFrom = -1;
    qint64 m_heardMs = -1;
    AnswerStream m_answer;

    QString m_interimText;
    QString m_currentQuestion;
    QString m_sourceType;
    int m_currentQAIndex = -1;
    QString m_pauseStatus = QStringLiteral("idle");
    QString m_screenCaptureError;
    // What the service on the current socket said it can do.
    protocol::Capabilities m_capabilities;

    QList<PendingQuestion> m_pendingQuestions;
    QTimer m_questionRetry;
};

} // namespace lumivale::realtime
