#pragma once

#include "client/api/ApiClient.h"
#include "client/audio/SpeechRecognizer.h"
#include "ui/practice/PracticeDevices.h"
#include "ui/practice/PracticeRecord.h"
#include "ui/practice/QuestionVoice.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace lumivale::practice {

// A mock interview's state and rules: the deck and its moves, reading the
// question aloud, the spoken or typed answer and its auto-submit after a
// pause, the STAR evaluation, the ideal answer, and the save on exit.
//
// Each answer of the assistant service goes with the request it answers. An
// evaluation that lands after a move shows on the question now current,
// while its saved result keeps the question it was asked for; an ideal
// answer that lands after a move is held for the question now current.
//
// When the service gives no evaluation, no score is shown or saved: the
// answer is kept unscored, the screen says so and offers a retry.
class PracticeSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(lumivale::ApiClient *api READ api WRITE setApi NOTIFY servicesChanged)
    Q_PROPERTY(lumivale::practice::PracticeDevices *devices MEMBER m_devices NOTIFY servicesChanged)
    Q_PROPERTY(QString token READ token WRITE setToken NOTIFY tokenChanged)
    Q_PROPERTY(QString sessionId MEMBER m_sessionId NOTIFY sessionIdChanged)
    Q_PROPERTY(QString jobTitle READ jobTitle WRITE setJobTitle NOTIFY jobTitleChanged)

    Q_PROPERTY(QStringList questions READ questions NOTIFY deckChanged)
    Q_PROPERTY(int index READ index NOTIFY deckChanged)
    // Empty when the deck has no question at the index.
    Q_PROPERTY(QString currentQuestion READ currentQuestion NOTIFY deckChanged)
    Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY deckChanged)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY deckChanged)
    Q_PROPERTY(bool generating READ generating NOTIFY generatingChanged)

    Q_PROPERTY(bool speaking READ speaking NOTIFY speakingChanged)
    Q_PROPERTY(bool autoVoice READ autoVoice WRITE setAutoVoice NOTIFY autoVoiceChanged)

    Q_PROPERTY(QString answerText READ answerText WRITE setAnswerText NOTIFY answerTextChanged)
    Q_PROPERTY(bool listening READ listening NOTIFY listeningChanged)
    Q_PROPERTY(bool pauseDetected READ pauseDetected NOTIFY listeningChanged)
    // A message for the user (no recogniser); empty when there is none.
    Q_PROPERTY(QString alertText READ alertText NOTIFY alertTextChanged)

    Q_PROPERTY(bool evaluating READ evaluating NOTIFY evaluationChanged)
    Q_PROPERTY(Outcome outcome READ outcome NOTIFY evaluationChanged)
    Q_PROPERTY(QString scoreText READ scoreText NOTIFY evaluationChanged)
    // "green", "amber" or "rose"; empty without a score.
    Q_PROPERTY(QString scoreTone READ scoreTone NOTIFY evaluationChanged)
    // The STAR parts present, in order, as {title, tone, text}.
    Q_PROPERTY(QVariantList breakdown READ breakdown NOTIFY evaluationChanged)
    Q_PROPERTY(QString feedback READ feedback NOTIFY evaluationChanged)
    Q_PROPERTY(QStringList generalTips READ generalTips CONSTANT)
    Q_PROPERTY(bool canProceed READ canProceed NOTIFY evaluationChanged)

    Q_PROPERTY(bool idealShown READ idealShown NOTIFY idealChanged)
    Q_PROPERTY(QString idealAnswer READ idealAnswer NOTIFY idealChanged)
    Q_PROPERTY(bool idealLoading READ idealLoading NOTIFY idealChanged)
    Q_PROPERTY(bool idealUnavailable READ idealUnavailable NOTIFY idealChanged)

public:
    enum class Outcome { None, Scored, NotScored, Unavailable };
    Q_ENUM(Outcome)

    static constexpr int autoVoiceDelayMs = 350;
    static constexpr int autoSubmitDelayMs = 2000;
    // A spoken answer must be longer than this to be submitted on its own.
    static constexpr int autoSubmitMinLength = 15;
    static inline const QString recognitionAlert = QStringLiteral(
        "Speech recognition is not supported in this environment. You can type your answer directly.");
    static inline const QString unavailableFeedback
        = QStringLiteral("Evaluation unavailable — the assistant service did not answer.");

    // Why "Speak Answer" could not listen, and that typing still works.
    static QString microphoneAlert(std::optional<MicrophoneCheck> check);

    explicit PracticeSession(QObject *parent = nullptr);
    ~PracticeSession() override;

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    QString token() const { return m_token; }
    void setToken(const QString &token);
    QString jobTitle() const { return m_jobTitle; }
    void setJobTitle(const QString &title);
    void setDevices(PracticeDevices *devices) { m_devices = devices; }
    void setSessionId(const QString &id) { m_sessionId = id; }

    QStringList questions() const { return m_questions; }
    int index() const { return m_index; }
    QString currentQuestion() const { return m_questions.value(m_index); }
    bool hasPrevious() const { return m_index > 0; }
    bool hasNext() const { return m_index < m_questions.size() - 1; }
    bool generating() const { return m_questionRequests > 0; }
    bool speaking() const { return m_speaking; }
    bool autoVoice() const { return m_autoVoice; }
    void setAutoVoice(bool on);
    QString answerText() const { return m_answerText; }
    void setAnswerText(const QString &text);
    bool listening() const { return m_listening; }
    bool pauseDetected() const { return m_pauseDetected; }
    QString alertText() const { return m_alertText; }
    bool evaluating() const { return m_evaluations > 0; }
    Outcome outcome() const { return m_outcome; }
    QString scoreText() const;
    QString scoreTone() const;
    QVariantList breakdown() const { return m_breakdown; }
    QString feedback() const { return m_feedback; }
    QStringList generalTips() const { return practice::generalTips(); }
    bool canProceed() const { return m_outcome != Outcome::None && hasNext(); }
    bool idealShown() const { return m_idealShown; }
    QString idealAnswer() const { return m_idealAnswer; }
    bool idealLoading() const { return m_idealRequests > 0; }
    bool idealUnavailable() const { return m_idealUnavailable; }
    const QList<PracticeResult> &results() const { return m_results; }

    // The screen opened: its clock starts and the deck is asked for.
    Q_INVOKABLE void open();
    Q_INVOKABLE void previousQuestion();
    Q_INVOKABLE void nextQuestion();
    Q_INVOKABLE void regenerate();
    // "Play Voice" / "Speaking...".
    Q_INVOKABLE void toggleReading();
    Q_INVOKABLE void toggleAutoVoice() { setAutoVoice(!m_autoVoice); }
    // "Speak Answer" / "Stop Mic".
    Q_INVOKABLE void toggleListening();
    Q_INVOKABLE void clearAnswer() { setAnswerText({}); }
    Q_INVOKABLE void dismissAlert();
    // "Evaluate (STAR)": the answer box.
    Q_INVOKABLE void evaluate();
    Q_INVOKABLE void retryEvaluation();
    // "Show Ideal" / "Hide Ideal".
    Q_INVOKABLE void toggleIdeal();
    Q_INVOKABLE void retryIdeal();
    // Exit Practice: what was answered goes to the portal (nothing when
    // nothing was), then the screen closes.
    Q_INVOKABLE void saveAndClose();
    // Any close: reading, listening and a pending auto-submit end.
    Q_INVOKABLE void close();

signals:
    void servicesChanged();
    void tokenChanged();
    void sessionIdChanged();
    void jobTitleChanged();
    void deckChanged();
    void generatingChanged();
    void speakingChanged();
    void autoVoiceChanged();
    void answerTextChanged();
    void listeningChanged();
    void alertTextChanged();
    void evaluationChanged();
    void idealChanged();

private:
    struct Asked {
        QString question;
        QString answer;
    };

    void requestQuestions(bool regenerating);
    void questionsArrived(const QStringList &questions, bool regenerating);
    void questionsFailed();
    void moveTo(int index);
    void dropEvaluation();
    void dropIdeal();

    void scheduleReading();
    void cancelReading();
    void readCurrentQuestion();
    QuestionVoice *voice();

    void setListening(bool listening, bool pauseDetected);
    void recognized(const QList<audio::SpeechResult> &results);
    void recognizerError(const QString &code);
    void autoSubmit();
    void stopRecognizer();

    void evaluateAnswer(const QString &question, const QString &text);
    void evaluationArrived(const Asked &asked, const QVariantMap &evaluation);
    void evaluationFailed(const Asked &asked);
    void keepResult(const PracticeResult &result);
    void requestIdeal();

    ApiClient *m_api = nullptr;
    PracticeDevices *m_devices = nullptr;
    QString m_token;
    QString m_sessionId;
    QString m_jobTitle;
    bool m_opened = false;
    QElapsedTimer m_openedAt;

    QStringList m_questions = defaultQuestions();
    int m_index = 0;
    // Question requests in flight.
    int m_questionRequests = 0;

    std::unique_ptr<QuestionVoice> m_voice;
    bool m_speaking = false;
    bool m_autoVoice = true;
    QTimer m_autoVoiceTimer;

    QString m_answerText;
    std::unique_ptr<audio::SpeechRecognizer> m_recognizer;
    bool m_listening = false;
    bool m_pauseDetected = false;
    QString m_alertText;
    QTimer m_autoSubmitTimer;
    QString m_autoSubmitText;

    // Evaluations in flight.
    int m_evaluations = 0;
    Outcome m_outcome = Outcome::None;
    std::optional<double> m_score;
    QVariantList m_breakdown;
    QString m_feedback;
    // What the retry button asks again.
    Asked m_unanswered;
    QList<PracticeResult> m_results;

    bool m_idealShown = false;
    QString m_idealAnswer;
    int m_idealRequests = 0;
    bool m_idealUnavailable = false;
};

} // namespace lumivale::practice
