/*
 * Runs one live session: it joins the service socket, the audio capture, the answer stream and the
 * question history, and publishes their state to QML. Service messages enter through
 * handleMessage(), and local speech through handleSpeechResults(). Questions from either side meet
 * in startQuestion(), which adds the history entry that later tokens and the final answer belong
 * to. While the socket is down, local pauses produce the questions, and these wait in a queue
 * until the connection opens or their retries run out. Answer changes come back through
 * onAnswerShown(), which turns them into signals.
 */
#include "client/realtime/RealAudioSession.h"

#include "client/realtime/DeviceIdentity.h"
#include "client/realtime/EntryStamps.h"
#include "client/realtime/SocketAddress.h"

#include <QDebug>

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
const QString noSpeechRecognizerText
    = QStringLiteral("This assistant service has no speech recognizer: nothing will be transcribed.");
const QString noLanguageModelText
    = QStringLiteral("This assistant service has no language model: answers cannot be generated.");
// Counts history entries, not lines: each answered entry gives two lines, so at most eight are
// sent with a question.
constexpr int historyEntriesSent = 4;

// One overload set for the visitor over the service's messages.
template <typename... Handlers> struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
} // namespace

// The audio part gets two callbacks, one telling it whether the socket is open and one sending its
// frames as binary messages. The answer stream reports its changes through the third. All of them
// capture this session, so they must not be called after it is gone.
RealAudioSession::RealAudioSession(Settings settings, Services services, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_services(std::move(services))
    , m_connection(this)
    , m_audio(m_services.audio,
          { [this] { return m_connection.isOpen(); },
              [this](const QByteArray &frame) { m_connection.sendBinary(frame); } })
    , m_answer([this](AnswerStream::Shown shown) { onAnswerShown(shown); })
{
    // Pause and answer timings are differences between readings of this clock, so it has to run
    // before the first message arrives.
    m_clock.start();
    m_questionRetry.setInterval(questionRetryMs);
    connect(&m_questionRetry, &QTimer::timeout, this, &RealAudioSession::retryPendingQuestions);

    connect(&m_connection, &RealtimeConnection::textReceived, this, &RealAudioSession::handleMessage);
    // Flushes waiting questions as soon as the socket opens instead of at the next retry tick.
    connect(&m_connection, &RealtimeConnection::connected, this, &RealAudioSession::sendPendingQuestions);
    connect(
        &m_connection, &RealtimeConnection::stateChanged, this, &RealAudioSession::connectionStateChanged);
    // Another socket may reach another service: what the last one said no longer holds.
    connect(&m_connection, &RealtimeConnection::stateChanged, this, [this] {
        if (m_connection.state() != RealtimeConnection::State::Connected)
            setCapabilities({});
    });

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
    // The detector is fed only while the socket is down, so a question from here usually goes to
    // the pending queue. It counts as asked by the client, because the service has not heard it.
    connect(&m_pauseDetector, &audio::LocalPauseDetector::questionReady, this,
        [this](const QString &question) { askQuestion(question, QStringLiteral("Audio")); });
}

RealAudioSession::~RealAudioSession()
{
    // Runs while the members still exist, so the socket and the audio are shut down before any of
    // them is destroyed.
    dispose();
}

void RealAudioSession::start()
{
    connectSocket();
    startRealAudio();
    // Meeting audio is optional: an empty output id leaves only what startRealAudio() started.
    if (!m_settings.initialSharedOutput.isEmpty())
        m_audio.attachMeetingAudio(m_settings.initialSharedOutput);
}

void RealAudioSession::dispose()
{
    m_connection.dispose();
    m_questionRetry.stop();
    // Questions still waiting are dropped, not sent.
    m_pendingQuestions.clear();
    m_pauseDetector.reset();
    stopRealAudio();
}

// Opens the socket for the current settings. The address comes from a callback that reads the
// settings when it is called, and the device identifier is looked up, or made and stored, at that
// moment too.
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
    // Setting the same value again must not reopen a working socket. The other connection setters
    // below have the same check.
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
    // An unset id is a value of its own here: going from some id to none also reopens the socket.
    m_settings.sessionId = sessionId;
    connectSocket();
}

// The language is part of both the socket address and the start of the audio, so a change has to
// renew both. Stopping the audio also stops the answer's pending refresh.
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
    // What does not parse, or is of another type, is none of the HUD's business.
    const Result<protocol::ServerMessage> parsed = protocol::parseServerMessage(message);
    if (parsed)
        onMessage(*parsed);
}

void RealAudioSession::onMessage(const protocol::ServerMessage &message)
{
    // Picks the handler by the message's type. A type added to the variant without a handler here
    // does not compile.
    std::visit(
        Overloaded {
            [this](const protocol::Transcript &transcript) { onTranscript(transcript); },
            [this](const protocol::PauseStatus &pause) {
                // A report without a status is taken as "idle", so QML never gets an empty one
                // from the service.
                setPauseStatus(pause.status.isEmpty() ? QStringLiteral("idle") : pause.status);
            },
            [this](const protocol::QuestionDetected &question) {
                const bool fromScreen = question.speaker == QLatin1String("Screen");
                startQuestion(question.text, fromScreen ? QStringLiteral("Screen") : QStringLiteral("Audio"),
                    QuestionSource::Detected);
            },
            [this](const protocol::LlmToken &token) {
                // Noted before the token is appended, so the latency is already stored when the
                // panel shows the first word.
                noteFirstWord();
                m_answer.appendToken(token.token);
            },
            [this](const protocol::LlmEnd &end) {
                const int newest = int(m_history.count() - 1);
                // An answer belongs to the newest entry even while the user looks at an older one.
                // With an empty history the row is -1, which the model ignores.
                m_history.setStories(newest, end.stories);
                storeNewestAnswer(m_answer.end());
                // The shown entry is the one that just got its stories, so its index does not
                // change and the signal has to be sent here.
                if (m_currentQAIndex == newest)
                    emit answerStoriesChanged();
            },
            [this](const protocol::LlmReset &) { m_answer.discard(); },
            [this](const protocol::Capabilities &capabilities) { setCapabilities(capabilities); },
            [this](const protocol::ServiceError &error) {
                // Other error codes leave the running answer alone.
                if (error.code != protocol::ServiceError::providerUnavailable)
                    return;
                // The failure text is stored as the entry's answer and marked as failed, so going
                // back to that question shows why it has none.
                storeNewestAnswer(m_answer.fail(QStringLiteral("⚠️ ")
                                      + (error.message.isEmpty() ? providerFallbackText : error.message)),
                    AnswerOutcome::Failed);
            },
        },
        message);
}

void RealAudioSession::onTranscript(const protocol::Transcript &message)
{
    const QString text = message.text.trimmed();
    if (text.isEmpty())
        return;
    // Final text becomes a transcript entry and clears the interim line, which it replaces.
    // Interim text only updates that line.
    if (message.isFinal) {
        m_transcript.append({ newEntryId(), text, true,
            message.speaker.isEmpty() ? QStringLiteral("Interviewer") : message.speaker, timeStamp() });
        setInterimText(QString());
    } else if (message.speaker != QLatin1String("You")) {
        // Interim text of "You" is left out: handleSpeechResults() shows the user's own words, and
        // only while the socket is down.
        setInterimText(text);
    }
}

// --- questions and answers ------------------------------------------------

void RealAudioSession::startQuestion(const QString &rawText, const QString &sourceWord, QuestionSource origin)
{
    const QString text = rawText.trimmed();
    // A blank question returns before anything changes, so the shown question and answer stay.
    if (text.isEmpty())
        return;
    // Read once, so the source line and the history entry show the same minute.
    const QString stamp = timeStamp();
    const QString source = sourceWord + u' ' + stamp;
    setCurrentQuestion(text);
    m_answer.begin();
    setSourceType(source);
    if (origin == QuestionSource::Asked)
        m_answer.setShownStreamingToken(QString());
    else
        setInterimText(QString());

    // An interviewer's question is timed from their pause, a typed one from
    // its sending; a screen's question comes with its answer already begun.
    if (origin == QuestionSource::Asked) {
        // A typed question has no pause before it. The -1 leaves the "heard" part out of the
        // latency text.
        m_answerClockFrom = m_clock.elapsed();
        m_heardMs = -1;
    } else if (sourceWord == QLatin1String("Audio") && m_pauseSeenAt >= 0) {
        m_answerClockFrom = m_pauseSeenAt;
        // The time from the pause to the question's arrival. With a pause seen at 1000 ms and the
        // question at 1340 ms, this is 340.
        m_heardMs = m_clock.elapsed() - m_pauseSeenAt;
    } else {
        // With no starting time noteFirstWord() returns early, so an older m_heardMs left in place
        // is not read.
        m_answerClockFrom = -1;
    }
    // Each pause times one question; the next must be reported anew.
    m_pauseSeenAt = -1;

    // Taken before the new entry is appended, so that one does not use up one of the four places.
    const QList<protocol::HistoryLine> history = questionHistory();
    setCurrentQAIndex(m_history.append({ newEntryId(), text, QString(), stamp, source }));

    // A detected question came from the service, which streams its answer without being asked.
    if (origin != QuestionSource::Asked)
        return;
    if (m_connection.isOpen()) {
        send(protocol::AskQuestion { text, history });
        return;
    }
    // The panel tells the user about the wait, while the question is queued with no retries
    // counted yet. A timer already running for earlier questions is not restarted.
    m_answer.showLiveStatus(connectingText);
    m_pendingQuestions.append({ text, 0 });
    if (!m_questionRetry.isActive())
        m_questionRetry.start();
}

void RealAudioSession::send(const protocol::ClientMessage &message)
{
    m_connection.sendText(protocol::encode(message));
}

void RealAudioSession::askQuestion(const QString &text, const QString &source)
{
    startQuestion(text, source, QuestionSource::Asked);
}

// Turns the latest entries into question and answer lines, oldest first. With six entries the loop
// starts at index 2; with three, max() keeps it at 0. An entry without a question or an answer is
// skipped, and no older one takes its place.
QList<protocol::HistoryLine> RealAudioSession::questionHistory() const
{
    QList<protocol::HistoryLine> history;
    const QList<QAEntry> &entries = m_history.entries();
    for (qsizetype i = std::max<qsizetype>(0, entries.size() - historyEntriesSent); i < entries.size(); ++i) {
        const QAEntry &entry = entries[i];
        if (entry.question.isEmpty() || entry.answer.isEmpty())
            continue;
        history.append({ QStringLiteral("user"), QStringLiteral("Interviewer: ") + entry.question });
        history.append({ QStringLiteral("assistant"), entry.answer });
    }
    return history;
}

// Sends the queue in the order the questions were asked. Returns whether the socket was open, even
// when nothing was waiting, so that retryPendingQuestions() knows whether to count a failed try.
bool RealAudioSession::sendPendingQuestions()
{
    if (!m_connection.isOpen())
        return false;
    // The history is built now, not when the question was asked; questions still unanswered are
    // left out of it.
    for (const PendingQuestion &pending : std::as_const(m_pendingQuestions))
        send(protocol::AskQuestion { pending.text, questionHistory() });
    // Removes the connecting text. With an empty queue the live text is left as it is, since this
    // also runs on each new connection.
    if (!m_pendingQuestions.isEmpty())
        m_answer.showLiveStatus(QString());
    m_pendingQuestions.clear();
    m_questionRetry.stop();
    return true;
}

// One timer tick: send everything if the socket is open, otherwise count one failed try for each
// waiting question.
void RealAudioSession::retryPendingQuestions()
{
    if (sendPendingQuestions())
        return;
    for (PendingQuestion &pending : m_pendingQuestions)
        ++pending.retries;
    // Checking the front is enough: questions join at the end and are counted together, so the
    // first has the most tries.
    while (!m_pendingQuestions.isEmpty() && m_pendingQuestions.first().retries >= questionRetryLimit) {
        m_pendingQuestions.removeFirst();
        m_answer.showLiveStatus(unreachableText);
        m_answer.setLiveGenerating(false);
    }
    // Without waiting questions the timer has no work; startQuestion() starts it again.
    if (m_pendingQuestions.isEmpty())
        m_questionRetry.stop();
}

void RealAudioSession::storeNewestAnswer(const QString &answer, AnswerOutcome outcome)
{
    // With an empty history the row is -1 and the model ignores the answer, for instance after
    // clearAnswer() during a stream.
    m_history.setAnswer(m_history.count() - 1, answer, outcome == AnswerOutcome::Failed);
}

// Asks the service to solve what is on screen, using the given image or else a fresh capture.
// Returns true only when the request was passed to an open socket. No history entry is made here:
// it comes when the service announces the question with the speaker "Screen".
bool RealAudioSession::solveCodingScreen(const QString &language, const QString &image)
{
    QString screenshot = image;
    if (screenshot.isEmpty()) {
        if (!m_services.captureScreen) {
            qCritical().noquote() << "[RealAudio] Error in solveCodingScreen:"
                                  << "no screen capture is available";
            setScreenCaptureError(QStringLiteral("no screen capture is available"));
            m_answer.setShownAnswer(screenFailedText);
            m_answer.setShownGenerating(false);
            return false;
        }
        const Result<QString> captured = m_services.captureScreen();
        screenshot = captured ? *captured : QString();
        // A successful capture clears the error of an earlier one.
        setScreenCaptureError(captured ? QString() : captured.error());
    }
    if (screenshot.isEmpty()) {
        qWarning().noquote() << "[RealAudio] captureScreen returned null or empty.";
        // Reached without an error when the capture succeeded but its text is empty, so a reason
        // is filled in.
        if (m_screenCaptureError.isEmpty())
            setScreenCaptureError(QStringLiteral("the capture gave no image"));
        return false;
    }
    // Drops the header of a data URL: "data:image/png;base64,iVBOR" becomes "iVBOR". Base64 has no
    // commas, so the first one ends the header, and text without one is sent whole.
    const qsizetype comma = screenshot.indexOf(u',');
    if (comma >= 0)
        screenshot = screenshot.mid(comma + 1);

    setCurrentQuestion(readingScreenQuestion);
    m_answer.beginScreenRead(analyzingScreenText);
    setSourceType(QStringLiteral("Screen ") + timeStamp());

    if (!m_connection.isOpen()) {
        // Replaces the analyzing text that beginScreenRead() has just put up, since no answer will
        // follow.
        m_answer.setShownAnswer(screenDisconnectedText);
        m_answer.setLiveGenerating(false);
        return false;
    }
    send(protocol::ReadScreen { screenshot, language });
    return true;
}

// --- history and clearing --------------------------------------------------

void RealAudioSession::selectEntry(int index)
{
    // The range check is also what stops goToNextQA() at the newest entry, which asks for an index
    // one past the end.
    if (index < 0 || index >= m_history.count())
        return;
    const QAEntry &entry = m_history.at(index);
    setCurrentQAIndex(index);
    setCurrentQuestion(entry.question);
    setSourceType(entry.sourceType);
    // The newest entry may still be streaming, so the stream decides between its live text and the
    // stored answer.
    if (index == m_history.count() - 1)
        m_answer.showNewest(entry.answer);
    else
        m_answer.showOlder(entry.answer);
}

void RealAudioSession::goToPrevQA()
{
    // Does nothing at the oldest entry, index 0, or with none selected, index -1.
    if (m_currentQAIndex > 0)
        selectEntry(m_currentQAIndex - 1);
}

void RealAudioSession::goToNextQA()
{
    selectEntry(m_currentQAIndex + 1);
}

// Forgets the questions and answers but keeps the transcript. The model empties before the index
// is reset, and for that moment answerLatency() and answerStories() rely on their range checks.
void RealAudioSession::clearAnswer()
{
    setCurrentQuestion(QString());
    m_answer.clear();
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
    // Text shown later than this would come from a refresh nobody waits for, so the timer stops
    // along with the audio.
    m_answer.stopRefresh();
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
    // When the outputs cannot be listed, QML gets an empty list.
    if (!outputs)
        return list;
    const QString preferred = m_audio.defaultMeetingOutput();
    for (const audio::AudioOutput &output : *outputs) {
        const QVariantMap entry { { QStringLiteral("id"), output.id },
            { QStringLiteral("description"), output.description } };
        // Puts the default output first and keeps the others in order: with B preferred, A, B, C
        // become B, A, C.
        if (output.id == preferred)
            list.prepend(entry);
        else
            list.append(entry);
    }
    return list;
}

// Handles the user's own recognized speech. Final phrases join the transcript as "You"; while the
// socket is down they also feed the pause detector, which then finds the questions in place of the
// service.
void RealAudioSession::handleSpeechResults(const QList<audio::SpeechResult> &results, int firstChanged)
{
    const audio::SpeechUpdate update = audio::walkSpeechResults(results, firstChanged);
    // Read once, so all phrases of one update are treated alike.
    const bool socketDown = !m_connection.isOpen();
    for (const QString &phrase : update.finalPhrases) {
        m_transcript.append({ newEntryId(), phrase, true, QStringLiteral("You"), timeStamp() });
        setInterimText(QString());
        if (socketDown)
            m_pauseDetector.addPhrase(phrase);
    }
    if (update.interimText.isEmpty())
        return;
    // Interim words mean someone is talking, so the noted pause is dropped and the detector is
    // told that speech went on.
    setPauseStatus(QStringLiteral("speaking"));
    m_pauseDetector.speechResumed();
    if (socketDown)
        setInterimText(update.interimText);
}

// --- published state --------------------------------------------------------

void RealAudioSession::onAnswerShown(AnswerStream::Shown shown)
{
    switch (shown) {
    case AnswerStream::Shown::Answer:
        // The growth is known only while this change is being told, so it is read here. It is
        // copied into a string because the view points into the shown answer.
        if (const std::optional<QStringView> tail = m_answer.shownAnswerGrowth())
            emit answerGrew(tail->toString());
        else
            emit answerReplaced(m_answer.shownAnswer());
        // Sent after the more exact signal in both cases, for bindings that read the whole answer.
        return emit fullAnswerChanged();
    case AnswerStream::Shown::Generating:
        return emit isGeneratingChanged();
    case AnswerStream::Shown::StreamingToken:
        return;
    }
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
    // The signals come from onAnswerShown(), which the stream calls back, so none is sent here.
    m_answer.setShownAnswer(text);
}

void RealAudioSession::setInterimText(const QString &text)
{
    if (m_interimText == text)
        return;
    m_interimText = text;
    emit interimTextChanged();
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
    // Latency and stories are read from the entry at this index, so they change with it.
    emit answerLatencyChanged();
    emit answerStoriesChanged();
}

QStringList RealAudioSession::answerStories() const
{
    QStringList titles;
    // The index is -1 when no entry is selected, and then the list is empty.
    if (m_currentQAIndex >= 0 && m_currentQAIndex < m_history.count()) {
        for (const protocol::StoryRef &story : m_history.at(m_currentQAIndex).stories)
            titles.append(story.title);
    }
    return titles;
}

QString RealAudioSession::answerLatency() const
{
    return m_currentQAIndex >= 0 && m_currentQAIndex < m_history.count()
        ? m_history.at(m_currentQAIndex).latency
        : QString();
}

void RealAudioSession::noteFirstWord()
{
    // Returns for an untimed answer and for later tokens, as the first one resets the starting
    // time.
    if (m_answerClockFrom < 0 || m_history.count() == 0)
        return;
    const auto seconds
        = [](qint64 ms) { return QString::number(double(ms) / 1000.0, 'f', 2) + QStringLiteral(" s"); };
    // With the pause at 1000 ms and the first token at 1410 ms this gives "first word 0.41 s". The
    // exchange sets the start to -1, so the time is taken once per question.
    const QString firstWord
        = QStringLiteral("first word ") + seconds(m_clock.elapsed() - std::exchange(m_answerClockFrom, -1));
    const int newest = int(m_history.count() - 1);
    m_history.setLatency(newest,
        m_heardMs >= 0 ? QStringLiteral("heard ") + seconds(m_heardMs) + QStringLiteral(" · ") + firstWord
                       : firstWord);
    if (m_currentQAIndex == newest)
        emit answerLatencyChanged();
}

void RealAudioSession::setPauseStatus(const QString &status)
{
    // The interviewer's pause is timed from its first report: later ones
    // ("triggered") belong to the same pause.
    if (status == QLatin1String("pausing") && m_pauseSeenAt < 0)
        m_pauseSeenAt = m_clock.elapsed();
    else if (status == QLatin1String("speaking"))
        m_pauseSeenAt = -1;
    // Compared only after the timing above: startQuestion() clears the pause time but not the
    // status, so a second "pausing" in a row must still start a new timing.
    if (m_pauseStatus == status)
        return;
    m_pauseStatus = status;
    emit pauseStatusChanged();
}

void RealAudioSession::setScreenCaptureError(const QString &error)
{
    if (m_screenCaptureError == error)
        return;
    m_screenCaptureError = error;
    emit screenCaptureErrorChanged();
}

void RealAudioSession::setCapabilities(const protocol::Capabilities &capabilities)
{
    // Repeated resets while the socket is not connected stop here and send no further signal.
    if (capabilities == m_capabilities)
        return;
    m_capabilities = capabilities;
    emit serviceCapabilitiesChanged();
}

// Builds the notice from what the service said it lacks, one line each. Only a value equal to
// false adds a line, so the text is empty when nothing is reported missing.
QString RealAudioSession::serviceNotice() const
{
    QStringList lines;
    if (m_capabilities.speechToText == false)
        lines.append(noSpeechRecognizerText);
    if (m_capabilities.languageModel == false)
        lines.append(noLanguageModelText);
    return lines.join(u'\n');
}

} // namespace lumivale::realtime
