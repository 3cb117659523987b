#include "client/realtime/RealAudioSession.h"

#include "client/realtime/DeviceIdentity.h"
#include "client/realtime/EntryStamps.h"
#include "client/realtime/SocketAddress.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

namespace lumivale::realtime {

namespace {
const QString connectingText = QStringLiteral("Connecting to backend AI streaming engine...");
const QString unreachableText
    = QStringLiteral("Failed to reach AI streaming engine. Please ensure the backend is running.");
const QString providerFallbackText
    = QStringLiteral("The selected AI provider could not generate an answer. Please try again later.");
const QString readingScreenQuestion = QStringLiteral("💻 Reading coding problem from screen...");
const QString analyzingScreenText
    = QStringLiteral("Analyzing coding problem with Vision AI & drafting optimal solution...");
const QString screenDisconnectedText
    = QStringLiteral("Cannot analyze screen: Backend WebSocket is disconnected.");
const QString screenFailedText = QStringLiteral(
    "Screen capture failed. Please verify screen recording permissions in macOS System Settings.");
constexpr int historyEntriesSent = 4;

QString toJson(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}
} // namespace

RealAudioSession::RealAudioSession(Settings settings, Services services, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_services(std::move(services))
    , m_audio(m_services.audio,
          { [this] { return m_connection.isOpen(); },
              [this](const QByteArray &frame) { m_connection.sendBinary(frame); } })
{
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(answerRefreshMs);
    m_refreshTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_refreshTimer, &QTimer::timeout, this, &RealAudioSession::refreshAnswer);
    m_questionRetry.setInterval(questionRetryMs);
    connect(&m_questionRetry, &QTimer::timeout, this, &RealAudioSession::retryPendingQuestions);

    connect(&m_connection, &RealtimeConnection::textReceived, this, &RealAudioSession::handleMessage);
    connect(&m_connection, &RealtimeConnection::connected, this, &RealAudioSession::sendPendingQuestions);

    connect(&m_audio, &audio::LiveAudio::micActiveChanged, this, &RealAudioSession::isMicActiveChanged);
    connect(&m_audio, &audio::LiveAudio::sharedAudioActiveChanged, this,
        &RealAudioSession::isSharedAudioActiveChanged);
    connect(&m_audio, &audio::LiveAudio::speakingChanged, this, &RealAudioSession::isSpeakingChanged);
    connect(&m_audio, &audio::LiveAudio::volumeLevelChanged, this, &RealAudioSession::volumeLevelChanged);
    connect(&m_audio, &audio::LiveAudio::micErrorChanged, this, &RealAudioSession::micErrorChanged);
    connect(&m_audio, &audio::LiveAudio::meetingAudioChoiceRequested, this,
        &RealAudioSession::meetingAudioChoiceRequested);
    connect(&m_audio, &audio::LiveAudio::alertRequested, this, &RealAudioSession::alertRequested);
    connect(&m_audio, &audio::LiveAudio::speechResults, this, &RealAudioSession::handleSpeechResults);

    connect(
        &m_pauseDetector, &audio::LocalPauseDetector::statusChanged, this, &RealAudioSession::setPauseStatus);
    connect(&m_pauseDetector, &audio::LocalPauseDetector::questionReady, this,
        [this](const QString &question) { askQuestion(question, QStringLiteral("Audio")); });
}

RealAudioSession::~RealAudioSession()
{
    dispose();
}

void RealAudioSession::start()
{
    connectSocket();
    startRealAudio();
    if (!m_settings.initialSharedOutput.isEmpty())
        m_audio.attachMeetingAudio(m_settings.initialSharedOutput);
}

void RealAudioSession::dispose()
{
    m_connection.dispose();
    m_questionRetry.stop();
    m_pendingQuestions.clear();
    m_pauseDetector.reset();
    stopRealAudio();
}

void RealAudioSession::connectSocket()
{
    m_connection.open(
        [this] {
            SocketQuery query { m_settings.token, m_settings.sessionId, m_settings.selectedLanguage,
                deviceId(m_services.storage), currentDeviceDescription() };
            return realtimeSocketUrl(m_settings.wsUrl, query);
        },
        m_settings.token);
}

void RealAudioSession::setToken(const QString &token)
{
    if (token == m_settings.token)
        return;
    m_settings.token = token;
    connectSocket();
}

void RealAudioSession::setWsUrl(const QString &wsUrl)
{
    if (wsUrl == m_settings.wsUrl)
        return;
    m_settings.wsUrl = wsUrl;
    connectSocket();
}

void RealAudioSession::setSessionId(const std::optional<QString> &sessionId)
{
    if (sessionId == m_settings.sessionId)
        return;
    m_settings.sessionId = sessionId;
    connectSocket();
}

void RealAudioSession::setSelectedLanguage(const QString &language)
{
    if (language == m_settings.selectedLanguage)
        return;
    m_settings.selectedLanguage = language;
    emit selectedLanguageChanged();
    connectSocket();
    stopRealAudio();
    startRealAudio();
}

// --- messages from the service ---------------------------------------------

void RealAudioSession::handleMessage(const QString &message)
{
    const QJsonObject object = QJsonDocument::fromJson(message.toUtf8()).object();
    const QString type = object.value(QLatin1String("type")).toString();
    if (type == QLatin1String("transcript")) {
        onTranscript(object);
    } else if (type == QLatin1String("pause_status")) {
        const QString status = object.value(QLatin1String("status")).toString();
        setPauseStatus(status.isEmpty() ? QStringLiteral("idle") : status);
    } else if (type == QLatin1String("question_detected")) {
        const bool fromScreen = object.value(QLatin1String("speaker")).toString() == QLatin1String("Screen");
        startQuestion(object.value(QLatin1String("text")).toString(),
            fromScreen ? QStringLiteral("Screen") : QStringLiteral("Audio"), QuestionSource::Detected);
    } else if (type == QLatin1String("llm_token")) {
        onToken(object.value(QLatin1String("token")).toString());
    } else if (type == QLatin1String("llm_end")) {
        finishAnswer(m_accumulator);
    } else if (type == QLatin1String("llm_reset")) {
        resetAnswer();
    } else if (type == QLatin1String("error")
        && object.value(QLatin1String("code")).toString() == QLatin1String("llm_provider_unavailable")) {
        const QString detail = object.value(QLatin1String("message")).toString();
        finishAnswer(QStringLiteral("⚠️ ") + (detail.isEmpty() ? providerFallbackText : detail));
    }
}

void RealAudioSession::onTranscript(const QJsonObject &message)
{
    const QString text = message.value(QLatin1String("text")).toString().trimmed();
    if (text.isEmpty())
        return;
    const QString speaker = message.value(QLatin1String("speaker")).toString();
    if (message.value(QLatin1String("is_final")).toBool()) {
        m_transcript.append({ newEntryId(), text, true,
            speaker.isEmpty() ? QStringLiteral("Interviewer") : speaker, timeStamp() });
        setInterimText(QString());
    } else if (speaker != QLatin1String("You")) {
        setInterimText(text);
    }
}

// --- questions and answers ------------------------------------------------

void RealAudioSession::startQuestion(const QString &rawText, const QString &sourceWord, QuestionSource origin)
{
    const QString text = rawText.trimmed();
    if (text.isEmpty())
        return;
    cancelRefresh();
    const QString stamp = timeStamp();
    const QString source = sourceWord + u' ' + stamp;
    m_followsLiveAnswer = true;
    setCurrentQuestion(text);
    m_accumulator.clear();
    setFullAnswer(QString());
    m_answerInProgress = true;
    setLiveGenerating(true);
    setSourceType(source);
    if (origin == QuestionSource::Asked)
        setStreamingToken(QString());
    else
        setInterimText(QString());

    const QJsonArray history = questionHistory();
    setCurrentQAIndex(m_history.append({ newEntryId(), text, QString(), stamp, source }));

    if (origin != QuestionSource::Asked)
        return;
    if (m_connection.isOpen()) {
        sendAskQuestion(text, history);
        return;
    }
    showLiveAnswer(connectingText);
    m_pendingQuestions.append({ text, 0 });
    if (!m_questionRetry.isActive())
        m_questionRetry.start();
}

void RealAudioSession::sendAskQuestion(const QString &text, const QJsonArray &history)
{
    m_connection.sendText(toJson({ { QStringLiteral("type"), QStringLiteral("ask_question") },
        { QStringLiteral("text"), text }, { QStringLiteral("history"), history } }));
}

void RealAudioSession::askQuestion(const QString &text, const QString &source)
{
    startQuestion(text, source, QuestionSource::Asked);
}

QJsonArray RealAudioSession::questionHistory() const
{
    QJsonArray history;
    const QList<QAEntry> &entries = m_history.entries();
    for (qsizetype i = std::max<qsizetype>(0, entries.size() - historyEntriesSent); i < entries.size(); ++i) {
        const QAEntry &entry = entries[i];
        if (entry.question.isEmpty() || entry.answer.isEmpty())
            continue;
        history.append(QJsonObject { { QStringLiteral("role"), QStringLiteral("user") },
            { QStringLiteral("content"), QStringLiteral("Interviewer: ") + entry.question } });
        history.append(QJsonObject { { QStringLiteral("role"), QStringLiteral("assistant") },
            { QStringLiteral("content"), entry.answer } });
    }
    return history;
}

bool RealAudioSession::sendPendingQuestions()
{
    if (!m_connection.isOpen())
        return false;
    for (const PendingQuestion &pending : std::as_const(m_pendingQuestions))
        sendAskQuestion(pending.text, questionHistory());
    if (!m_pendingQuestions.isEmpty())
        showLiveAnswer(QString());
    m_pendingQuestions.clear();
    m_questionRetry.stop();
    return true;
}

void RealAudioSession::retryPendingQuestions()
{
    if (sendPendingQuestions())
        return;
    for (PendingQuestion &pending : m_pendingQuestions)
        ++pending.retries;
    while (!m_pendingQuestions.isEmpty() && m_pendingQuestions.first().retries >= questionRetryLimit) {
        m_pendingQuestions.removeFirst();
        showLiveAnswer(unreachableText);
        setLiveGenerating(false);
    }
    if (m_pendingQuestions.isEmpty())
        m_questionRetry.stop();
}

void RealAudioSession::onToken(const QString &token)
{
    if (!m_answerInProgress) {
        m_answerInProgress = true;
        setLiveGenerating(true);
    }
    const bool first = m_accumulator.isEmpty();
    m_accumulator += token;
    m_pendingText += token;
    if (first) {
        showLiveAnswer(m_accumulator);
        setLiveStreamingToken(token);
        m_pendingText.clear();
    } else if (!m_refreshTimer.isActive()) {
        m_refreshTimer.start();
    }
}

void RealAudioSession::refreshAnswer()
{
    showLiveAnswer(m_accumulator);
    if (!m_pendingText.isEmpty()) {
        setLiveStreamingToken(m_pendingText.right(1));
        m_pendingText.clear();
    }
}

void RealAudioSession::finishAnswer(const QString &answer)
{
    m_accumulator = answer;
    cancelRefresh();
    m_answerInProgress = false;
    setLiveGenerating(false);
    setLiveStreamingToken(std::nullopt);
    showLiveAnswer(answer);
    m_history.setAnswer(m_history.count() - 1, answer);
}

void RealAudioSession::resetAnswer()
{
    cancelRefresh();
    m_accumulator.clear();
    showLiveAnswer(QString());
    setLiveStreamingToken(QString());
}

void RealAudioSession::cancelRefresh()
{
    m_refreshTimer.stop();
    m_pendingText.clear();
}

bool RealAudioSession::solveCodingScreen(const QString &language, const QString &image)
{
    QString screenshot = image;
    if (screenshot.isEmpty()) {
        if (!m_services.captureScreen) {
            qCritical().noquote() << "[RealAudio] Error in solveCodingScreen:"
                                  << "no screen capture is available";
            setFullAnswer(screenFailedText);
            setGenerating(false);
            return false;
        }
        screenshot = m_services.captureScreen().value_or(QString());
    }
    if (screenshot.isEmpty()) {
        qWarning().noquote() << "[RealAudio] captureScreen returned null or empty.";
        return false;
    }
    const qsizetype comma = screenshot.indexOf(u',');
    if (comma >= 0)
        screenshot = screenshot.mid(comma + 1);

    m_followsLiveAnswer = true;
    setLiveGenerating(true);
    setCurrentQuestion(readingScreenQuestion);
    setFullAnswer(analyzingScreenText);
    setStreamingToken(std::nullopt);
    setSourceType(QStringLiteral("Screen ") + timeStamp());

    if (!m_connection.isOpen()) {
        setFullAnswer(screenDisconnectedText);
        setLiveGenerating(false);
        return false;
    }
    m_connection.sendText(toJson({ { QStringLiteral("type"), QStringLiteral("read_screen") },
        { QStringLiteral("image_base64"), screenshot }, { QStringLiteral("target_language"), language } }));
    return true;
}

// --- history and clearing --------------------------------------------------

void RealAudioSession::selectEntry(int index)
{
    if (index < 0 || index >= m_history.count())
        return;
    const QAEntry &entry = m_history.at(index);
    const bool newest = index == m_history.count() - 1;
    setCurrentQAIndex(index);
    setCurrentQuestion(entry.question);
    setSourceType(entry.sourceType);
    setStreamingToken(std::nullopt);
    m_followsLiveAnswer = newest;
    if (newest && m_answerInProgress) {
        setFullAnswer(m_accumulator);
        setGenerating(m_liveGenerating);
        return;
    }
    if (newest) {
        m_accumulator = entry.answer;
        m_liveGenerating = false;
    }
    setFullAnswer(entry.answer);
    setGenerating(false);
}

void RealAudioSession::goToPrevQA()
{
    if (m_currentQAIndex > 0)
        selectEntry(m_currentQAIndex - 1);
}

void RealAudioSession::goToNextQA()
{
    selectEntry(m_currentQAIndex + 1);
}

void RealAudioSession::clearAnswer()
{
    m_followsLiveAnswer = true;
    setCurrentQuestion(QString());
    m_accumulator.clear();
    setFullAnswer(QString());
    setStreamingToken(std::nullopt);
    setLiveGenerating(false);
    m_history.clear();
    setCurrentQAIndex(-1);
}

void RealAudioSession::clearTranscripts()
{
    m_transcript.clear();
    setInterimText(QString());
}

// --- audio ------------------------------------------------------------------

void RealAudioSession::startRealAudio()
{
    m_audio.start(m_settings.selectedLanguage);
}

void RealAudioSession::stopRealAudio()
{
    m_refreshTimer.stop();
    m_audio.stop();
}

void RealAudioSession::toggleMic()
{
    m_audio.toggleMic();
}

QVariantList RealAudioSession::meetingAudioOutputs() const
{
    QVariantList list;
    const auto outputs = m_audio.meetingOutputs();
    if (!outputs)
        return list;
    const QString preferred = m_audio.defaultMeetingOutput();
    for (const audio::AudioOutput &output : *outputs) {
        const QVariantMap entry { { QStringLiteral("id"), output.id },
            { QStringLiteral("description"), output.description } };
        if (output.id == preferred)
            list.prepend(entry);
        else
            list.append(entry);
    }
    return list;
}

void RealAudioSession::handleSpeechResults(const QList<audio::SpeechResult> &results, int firstChanged)
{
    const audio::SpeechUpdate update = audio::walkSpeechResults(results, firstChanged);
    const bool socketDown = !m_connection.isOpen();
    for (const QString &phrase : update.finalPhrases) {
        m_transcript.append({ newEntryId(), phrase, true, QStringLiteral("You"), timeStamp() });
        setInterimText(QString());
        if (socketDown)
            m_pauseDetector.addPhrase(phrase);
    }
    if (update.interimText.isEmpty())
        return;
    setPauseStatus(QStringLiteral("speaking"));
    m_pauseDetector.speechResumed();
    if (socketDown)
        setInterimText(update.interimText);
}

// --- published state --------------------------------------------------------

void RealAudioSession::showLiveAnswer(const QString &text)
{
    if (m_followsLiveAnswer)
        setFullAnswer(text);
}

void RealAudioSession::setLiveGenerating(bool generating)
{
    m_liveGenerating = generating;
    if (m_followsLiveAnswer)
        setGenerating(generating);
}

void RealAudioSession::setLiveStreamingToken(std::optional<QString> token)
{
    if (m_followsLiveAnswer)
        setStreamingToken(std::move(token));
}

void RealAudioSession::setCurrentQuestion(const QString &text)
{
    if (m_currentQuestion == text)
        return;
    m_currentQuestion = text;
    emit currentQuestionChanged();
}

void RealAudioSession::setFullAnswer(const QString &text)
{
    if (m_fullAnswer == text)
        return;
    m_fullAnswer = text;
    emit fullAnswerChanged();
}

void RealAudioSession::setInterimText(const QString &text)
{
    if (m_interimText == text)
        return;
    m_interimText = text;
    emit interimTextChanged();
}

void RealAudioSession::setGenerating(bool generating)
{
    if (m_isGenerating == generating)
        return;
    m_isGenerating = generating;
    emit isGeneratingChanged();
}

void RealAudioSession::setStreamingToken(std::optional<QString> token)
{
    // The panel scrolls on every new token, even a repeated character.
    m_streamingToken = std::move(token);
    emit streamingTokenChanged();
}

void RealAudioSession::setSourceType(const QString &sourceType)
{
    if (m_sourceType == sourceType)
        return;
    m_sourceType = sourceType;
    emit sourceTypeChanged();
}

void RealAudioSession::setCurrentQAIndex(int index)
{
    if (m_currentQAIndex == index)
        return;
    m_currentQAIndex = index;
    emit currentQAIndexChanged();
}

void RealAudioSession::setPauseStatus(const QString &status)
{
    if (m_pauseStatus == status)
        return;
    m_pauseStatus = status;
    emit pauseStatusChanged();
}

} // namespace lumivale::realtime
