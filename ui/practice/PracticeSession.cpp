/*
 * Runs a mock interview from user actions, two single-shot timers, recogniser signals and service
 * callbacks. open() asks for a deck, the question is read aloud after a short delay, recognised
 * speech fills the answer, and a pause in it starts the evaluation. Outcomes collect in m_results,
 * which saveAndClose() turns into a transcript. Requests are counted by kind, so overlapping ones
 * keep their busy state until the last has answered. The service has to be set before open(),
 * which asks for the deck only once.
 */
#include "ui/practice/PracticeSession.h"

#include <QDebug>

namespace lumivale::practice {

namespace {

struct StarPart {
    const char *key;
    const char *title;
    const char *tone;
};
constexpr StarPart starParts[] = {
    { "situation", "Situation", "amber" },
    { "task", "Task", "sky" },
    { "action", "Action (Technical Depth)", "green" },
    { "result", "Result (Impact & Metrics)", "purple" },
};

// Walks starParts and not the map, because a QVariantMap is sorted by key and would put "action"
// first. A missing key reads as an empty string and its part is left out.
QVariantList presentParts(const QVariantMap &breakdown)
{
    QVariantList parts;
    for (const StarPart &part : starParts) {
        const QString text = breakdown.value(QLatin1String(part.key)).toString();
        if (!text.isEmpty())
            parts.append(QVariantMap { { QStringLiteral("title"), QLatin1String(part.title) },
                { QStringLiteral("tone"), QLatin1String(part.tone) }, { QStringLiteral("text"), text } });
    }
    return parts;
}

} // namespace

PracticeSession::PracticeSession(QObject *parent)
    : QObject(parent)
{
    // Single shot, and started anew by each move: quick steps through the deck read only the
    // question the user stops at.
    m_autoVoiceTimer.setSingleShot(true);
    m_autoVoiceTimer.setInterval(autoVoiceDelayMs);
    connect(&m_autoVoiceTimer, &QTimer::timeout, this, &PracticeSession::readCurrentQuestion);
    m_autoSubmitTimer.setSingleShot(true);
    m_autoSubmitTimer.setInterval(autoSubmitDelayMs);
    connect(&m_autoSubmitTimer, &QTimer::timeout, this, &PracticeSession::autoSubmit);
}

PracticeSession::~PracticeSession()
{
    close();
}

void PracticeSession::setApi(ApiClient *api)
{
    if (api == m_api)
        return;
    m_api = api;
    emit servicesChanged();
}

void PracticeSession::setToken(const QString &token)
{
    if (token == m_token)
        return;
    m_token = token;
    emit tokenChanged();
    // Before open() the value is only stored, so filling in the properties one by one sends no
    // requests.
    if (m_opened)
        requestQuestions(false);
}

void PracticeSession::setJobTitle(const QString &title)
{
    if (title == m_jobTitle)
        return;
    m_jobTitle = title;
    emit jobTitleChanged();
    if (m_opened)
        requestQuestions(false);
}

void PracticeSession::open()
{
    // A repeated call keeps the first start time, from which the duration sent on exit is counted.
    if (m_opened)
        return;
    m_opened = true;
    m_openedAt.start();
    requestQuestions(false);
}

// ---- The deck

void PracticeSession::requestQuestions(bool regenerating)
{
    if (!m_api)
        return;
    // Only the first of overlapping requests announces the change. The count is raised before the
    // signal, so listeners already read generating() as true.
    if (m_questionRequests++ == 0) {
        cancelReading();
        emit generatingChanged();
    }
    m_api->generateQuestions(m_jobTitle, m_token, !regenerating, this,
        [this, regenerating](const std::optional<QStringList> &questions) {
            // Counted down first: both handlers read generating() to learn whether this was the
            // last answer awaited.
            --m_questionRequests;
            if (questions)
                questionsArrived(*questions, regenerating);
            else
                questionsFailed();
        });
}

void PracticeSession::questionsArrived(const QStringList &questions, bool regenerating)
{
    m_questions = questions;
    // A deck that comes from opening, or from a new token or title, keeps the index and the answer
    // text; only a regenerated one starts over at the first question.
    if (regenerating) {
        m_index = 0;
        setAnswerText({});
        dropEvaluation();
    }
    emit deckChanged();
    if (!generating())
        emit generatingChanged();
    scheduleReading();
}

void PracticeSession::questionsFailed()
{
    // The deck in place stays, so deckChanged is not sent. The reading stopped by the request is
    // scheduled again once no other request is pending.
    if (!generating()) {
        emit generatingChanged();
        scheduleReading();
    }
}

void PracticeSession::regenerate()
{
    requestQuestions(true);
}

void PracticeSession::previousQuestion()
{
    if (hasPrevious())
        moveTo(m_index - 1);
}

void PracticeSession::nextQuestion()
{
    if (hasNext())
        moveTo(m_index + 1);
}

// A pending auto-submit survives a move: the spoken answer is still evaluated.
void PracticeSession::moveTo(int index)
{
    // There is no range check here: the callers test hasPrevious() or hasNext(). The index is set
    // first, so the signal and the reading below see the new question.
    m_index = index;
    setAnswerText({});
    dropEvaluation();
    dropIdeal();
    if (m_listening) {
        stopRecognizer();
        setListening(false, false);
    }
    emit deckChanged();
    scheduleReading();
}

void PracticeSession::dropEvaluation()
{
    m_outcome = Outcome::None;
    m_score.reset();
    m_breakdown.clear();
    m_feedback.clear();
    emit evaluationChanged();
}

void PracticeSession::dropIdeal()
{
    m_idealShown = false;
    m_idealAnswer.clear();
    m_idealUnavailable = false;
    emit idealChanged();
}

// ---- Reading aloud

QuestionVoice *PracticeSession::voice()
{
    // Made on first use and then kept. When no voice could be made, the next call tries again.
    if (!m_voice && m_devices) {
        m_voice = m_devices->makeVoice();
        if (m_voice)
            connect(m_voice.get(), &QuestionVoice::speakingChanged, this, [this](bool speaking) {
                if (speaking == m_speaking)
                    return;
                m_speaking = speaking;
                emit speakingChanged();
            });
    }
    return m_voice.get();
}

void PracticeSession::scheduleReading()
{
    // Runs even with auto voice off, so a move also silences the question before it.
    cancelReading();
    if (m_autoVoice && !generating())
        m_autoVoiceTimer.start();
}

void PracticeSession::cancelReading()
{
    m_autoVoiceTimer.stop();
    // Tests m_voice and does not call voice(), which would create one only to stop it.
    if (m_voice)
        m_voice->stop();
}

void PracticeSession::readCurrentQuestion()
{
    const QString question = currentQuestion();
    if (QuestionVoice *reader = voice(); reader && !question.isEmpty())
        reader->say(question);
}

void PracticeSession::toggleReading()
{
    // m_speaking follows the voice's own signal and is not set here.
    if (m_speaking)
        cancelReading();
    else
        readCurrentQuestion();
}

void PracticeSession::setAutoVoice(bool on)
{
    if (on == m_autoVoice)
        return;
    m_autoVoice = on;
    emit autoVoiceChanged();
    if (on)
        scheduleReading();
    else
        cancelReading();
}

// ---- The spoken answer

void PracticeSession::setAnswerText(const QString &text)
{
    if (text == m_answerText)
        return;
    m_answerText = text;
    emit answerTextChanged();
}

void PracticeSession::setListening(bool listening, bool pauseDetected)
{
    // Both flags share one signal, so they are set together and a call that changes neither stays
    // silent.
    if (listening == m_listening && pauseDetected == m_pauseDetected)
        return;
    m_listening = listening;
    m_pauseDetected = pauseDetected;
    emit listeningChanged();
}

void PracticeSession::dismissAlert()
{
    if (m_alertText.isEmpty())
        return;
    m_alertText.clear();
    emit alertTextChanged();
}

void PracticeSession::toggleListening()
{
    // A question still being read aloud would run into the microphone.
    if (m_voice)
        m_voice->stop();
    // Applies to both directions of the toggle: after a manual stop the text stays in the box and
    // waits for evaluate().
    m_autoSubmitTimer.stop();
    setListening(m_listening, false);
    if (m_listening) {
        stopRecognizer();
        setListening(false, false);
        return;
    }
    // Each start gets a new recogniser, and the assignment destroys the last one together with its
    // connections.
    m_recognizer = m_devices ? m_devices->makeRecognizer() : nullptr;
    // Past this test m_devices is set too, since only it can have made the recogniser; the failure
    // branch below relies on that.
    if (!m_recognizer) {
        m_alertText = recognitionAlert;
        emit alertTextChanged();
        return;
    }
    // Connected before start(), so a signal sent during the start is not missed.
    connect(m_recognizer.get(), &audio::SpeechRecognizer::resultsChanged, this,
        [this](const QList<audio::SpeechResult> &results) { recognized(results); });
    connect(
        m_recognizer.get(), &audio::SpeechRecognizer::errorOccurred, this, &PracticeSession::recognizerError);
    connect(
        m_recognizer.get(), &audio::SpeechRecognizer::ended, this, [this] { setListening(false, false); });
    const Status started = m_recognizer->start(QStringLiteral("en-US"));
    if (!started) {
        qWarning().noquote() << "[MockHUD] Could not start speech recognition:" << started.error();
        m_recognizer.reset();
        setListening(false, false);
        // The start's own error is for the log; the check tells the user why.
        m_alertText = microphoneAlert(m_devices->checkMicrophone());
        emit alertTextChanged();
        return;
    }
    dismissAlert();
    setListening(true, false);
}

QString PracticeSession::microphoneAlert(std::optional<MicrophoneCheck> check)
{
    const QString typing = QStringLiteral(" You can type your answer directly.");
    // No verdict is treated like Available: either way no cause is known, and the general sentence
    // at the end is used.
    switch (check.value_or(MicrophoneCheck::Available)) {
    case MicrophoneCheck::NoDevice:
        return QStringLiteral("No microphone found.") + typing;
    case MicrophoneCheck::Busy:
        return QStringLiteral("The microphone is in use by another program.") + typing;
    case MicrophoneCheck::Denied:
        return QStringLiteral("The system refused the microphone.") + typing;
    case MicrophoneCheck::Available:
        break;
    }
    return QStringLiteral("The microphone could not be opened.") + typing;
}

void PracticeSession::recognized(const QList<audio::SpeechResult> &results)
{
    QString text;
    for (const audio::SpeechResult &result : results)
        text += result.transcript + QLatin1Char(' ');
    text = text.trimmed();
    setAnswerText(text);
    // Each new list restarts the wait, so the timer fires only after a full pause.
    m_autoSubmitTimer.stop();
    // The bound is exclusive: 15 characters wait for more speech, 16 start the 2000 ms timer.
    if (text.size() > autoSubmitMinLength) {
        // A copy, because a move clears m_answerText while the timer may still be running.
        m_autoSubmitText = text;
        m_autoSubmitTimer.start();
        setListening(m_listening, true);
    } else {
        setListening(m_listening, false);
    }
}

// The codes a recogniser gives when its service cannot serve it: the user types instead.
void PracticeSession::recognizerError(const QString &code)
{
    qWarning().noquote() << "[MockHUD] Speech Recognition error:" << code;
    // Other codes end the listening and go to the log, without an alert.
    if (code == QLatin1String("network") || code == QLatin1String("service-not-allowed")) {
        m_alertText = recognitionAlert;
        emit alertTextChanged();
    }
    setListening(false, false);
}

void PracticeSession::autoSubmit()
{
    if (m_listening)
        stopRecognizer();
    setListening(false, false);
    evaluateAnswer(currentQuestion(), m_autoSubmitText);
}

void PracticeSession::stopRecognizer()
{
    if (!m_recognizer)
        return;
    // Whatever it still says belongs to a finished answer.
    disconnect(m_recognizer.get(), nullptr, this, nullptr);
    // The object is stopped, not freed; the next toggleListening() replaces it. With "ended"
    // disconnected too, each caller has to clear the listening state itself.
    m_recognizer->stop();
}

// ---- Evaluation

void PracticeSession::evaluate()
{
    evaluateAnswer(currentQuestion(), m_answerText);
}

void PracticeSession::retryEvaluation()
{
    // Repeats the stored pair and not the answer box, which may have been edited since.
    if (m_outcome == Outcome::Unavailable)
        evaluateAnswer(m_unanswered.question, m_unanswered.answer);
}

void PracticeSession::evaluateAnswer(const QString &question, const QString &text)
{
    const QString answer = text.trimmed();
    if (answer.isEmpty() || !m_api)
        return;
    // Counted before dropEvaluation(), whose signal then shows evaluating() as true together with
    // the cleared outcome.
    ++m_evaluations;
    dropEvaluation();
    m_api->evaluateResponse(m_jobTitle, question, answer, m_token, this,
        [this, asked = Asked { question, answer }](const Result<QVariantMap> &evaluation) {
            --m_evaluations;
            if (evaluation)
                evaluationArrived(asked, *evaluation);
            else
                evaluationFailed(asked);
        });
}

void PracticeSession::evaluationArrived(const Asked &asked, const QVariantMap &evaluation)
{
    const QVariant score = evaluation.value(QStringLiteral("score"));
    m_score = score.isValid() ? std::optional<double>(score.toDouble()) : std::nullopt;
    m_outcome = m_score ? Outcome::Scored : Outcome::NotScored;
    m_breakdown = presentParts(evaluation.value(QStringLiteral("star_breakdown")).toMap());
    m_feedback = evaluation.value(QStringLiteral("feedback")).toString();
    keepResult({ asked.question, asked.answer, m_score, m_feedback });
    emit evaluationChanged();
}

void PracticeSession::evaluationFailed(const Asked &asked)
{
    m_unanswered = asked;
    m_outcome = Outcome::Unavailable;
    m_score.reset();
    m_breakdown.clear();
    m_feedback.clear();
    // unavailableFeedback is also the mark by which keepResult() finds the entry a retry may
    // replace, so both must use the same text.
    keepResult({ m_unanswered.question, m_unanswered.answer, std::nullopt, unavailableFeedback });
    emit evaluationChanged();
}

// A retry's outcome takes the place of the unscored result it retries.
void PracticeSession::keepResult(const PracticeResult &result)
{
    // An entry that the service did evaluate is not overwritten; evaluating the same answer again
    // appends another.
    for (PracticeResult &kept : m_results) {
        if (kept.question == result.question && kept.answer == result.answer
            && kept.feedback == unavailableFeedback) {
            kept = result;
            return;
        }
    }
    m_results.append(result);
}

QString PracticeSession::scoreText() const
{
    switch (m_outcome) {
    case Outcome::Scored:
        // The score is present here, because Scored is set only together with one and whatever
        // resets it changes the outcome too. A score of 8 shows as "★ 8.0 / 10".
        return QStringLiteral("★ %1 / 10").arg(*m_score, 0, 'f', 1);
    case Outcome::NotScored:
        return QStringLiteral("Not scored");
    case Outcome::Unavailable:
        return QStringLiteral("N/A");
    case Outcome::None:
        break;
    }
    return QStringLiteral("Awaiting candidate answer");
}

QString PracticeSession::scoreTone() const
{
    // The qualifier is needed, as this method hides the free function of the same name.
    return m_score ? practice::scoreTone(*m_score) : QString();
}

// ---- The ideal answer

void PracticeSession::toggleIdeal()
{
    // With a text at hand, or a failure on show, this only flips the visibility. Hiding a failure
    // also clears m_idealUnavailable, so the next "Show Ideal" falls through to a new request.
    if (!m_idealAnswer.isEmpty() || (m_idealShown && m_idealUnavailable)) {
        m_idealShown = !m_idealShown;
        m_idealUnavailable = m_idealUnavailable && m_idealShown;
        emit idealChanged();
        return;
    }
    requestIdeal();
}

void PracticeSession::retryIdeal()
{
    if (m_idealUnavailable)
        requestIdeal();
}

void PracticeSession::requestIdeal()
{
    if (!m_api)
        return;
    ++m_idealRequests;
    m_idealShown = true;
    m_idealUnavailable = false;
    emit idealChanged();
    m_api->fetchIdealAnswer(
        m_jobTitle, currentQuestion(), m_token, this, [this](const ApiClient::IdealAnswer &ideal) {
            --m_idealRequests;
            if (ideal.text)
                m_idealAnswer = *ideal.text;
            // A failed request does not count as unavailable while an earlier one has already
            // brought a text.
            m_idealUnavailable = !ideal.text && m_idealAnswer.isEmpty();
            emit idealChanged();
        });
}

// ---- Closing

void PracticeSession::saveAndClose()
{
    if (!m_sessionId.isEmpty() && m_api) {
        // A copy, so an answer that was typed but not evaluated joins the transcript without
        // entering results().
        QList<PracticeResult> answered = m_results;
        const QString question = currentQuestion();
        const QString answer = m_answerText.trimmed();
        // Compared by question alone: once the current question has a kept result, the text in the
        // box adds no second block.
        const bool alreadyKept = std::any_of(answered.cbegin(), answered.cend(),
            [&](const PracticeResult &result) { return result.question == question; });
        if (!answer.isEmpty() && !alreadyKept)
            answered.append(
                { question, answer, m_score, m_outcome == Outcome::Unavailable ? QString() : m_feedback });
        // The duration is in milliseconds, and 0 when open() was never called.
        if (!answered.isEmpty())
            m_api->completePracticeSession(m_sessionId, m_token,
                m_openedAt.isValid() ? m_openedAt.elapsed() : 0, practiceTranscript(answered));
    }
    close();
}

void PracticeSession::close()
{
    // m_opened stays set, so a later open() on this session returns at once.
    cancelReading();
    m_autoSubmitTimer.stop();
    if (m_listening)
        stopRecognizer();
    setListening(false, false);
}

} // namespace lumivale::practice
