#include "server/realtime/TurnTaking.h"

#include "server/providers/SpeechToText.h"
#include "server/realtime/QuestionDetector.h"

#include <QSet>

#include <optional>

namespace lumivale::server {

namespace {

using protocol::VoiceActivityDetector;

// Words after which a speaker goes on, whatever the punctuation says.
const QSet<QString> &connectives()
{
    static const QSet<QString> words { "and", "but", "or", "so", "because", "cause", "if", "when", "while",
        "although", "though", "since", "unless", "until", "whether", "than", "then", "that", "which", "whose",
        "um", "umm", "uh", "uhm", "er", "erm", "hmm", "mm", "ah", "like", "basically" };
    return words;
}

// Words that leave a clause half made unless the recogniser closed the
// sentence after them ("What are you working on?").
const QSet<QString> &unfinished()
{
    static const QSet<QString> words { "a", "an", "the", "my", "your", "our", "their", "his", "her", "its",
        "this", "these", "those", "some", "any", "every", "of", "to", "with", "for", "in", "on", "at", "from",
        "by", "into", "about", "through", "between", "without", "over", "under", "around", "is", "are", "was",
        "were", "be", "been", "am", "do", "does", "did", "have", "has", "had", "can", "could", "would",
        "should", "will", "shall", "might", "must", "i", "you", "we", "they", "he", "she", "it", "who",
        "where", "what", "how", "why" };
    return words;
}

QString lastWord(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && !text.at(end - 1).isLetterOrNumber())
        --end;
    qsizetype start = end;
    while (start > 0 && (text.at(start - 1).isLetterOrNumber() || text.at(start - 1) == u'\''))
        --start;
    return text.mid(start, end - start).toLower();
}

// The silence of a turn is measured on a wall clock from the first quiet
// frame, so its end does not wait for the next frame to arrive.
protocol::VoiceActivitySettings withoutHangover(protocol::VoiceActivitySettings settings)
{
    settings.hangoverMs = 24 * 60 * 60 * 1000;
    return settings;
}

} // namespace

TurnEnding turnEnding(const QString &words)
{
    const QString text = words.trimmed();
    if (text.isEmpty())
        return TurnEnding::Settled;
    if (text.endsWith(QLatin1String("...")) || text.endsWith(u'…') || text.endsWith(u',')
        || text.endsWith(u'-') || text.endsWith(u'—') || text.endsWith(u';') || text.endsWith(u':'))
        return TurnEnding::Trailing;
    const QString last = lastWord(text);
    if (connectives().contains(last))
        return TurnEnding::Trailing;
    const bool closed = text.endsWith(u'?') || text.endsWith(u'.') || text.endsWith(u'!');
    if (!closed && unfinished().contains(last))
        return TurnEnding::Trailing;
    if (text.endsWith(u'?') || (closed && looksLikeQuestion(text)))
        return TurnEnding::Question;
    return TurnEnding::Settled;
}

int turnSilenceMs(const QString &words, const TurnSettings &settings)
{
    switch (turnEnding(words)) {
    case TurnEnding::Question:
        return settings.questionMs;
    case TurnEnding::Trailing:
        return settings.trailingMs;
    case TurnEnding::Settled:
        break;
    }
    return settings.settledMs;
}

struct TurnTaking::Turn {
    bool wantsWords = false; // to be transcribed, and waited for
    SttJob *job = nullptr;
    std::optional<QString> words;
    bool ended = false; // the silence ended it before its words came
    bool heardSent = false;
};

TurnTaking::TurnTaking(SpeechToText &speech, TurnSettings settings, std::function<QString()> language,
    protocol::VoiceActivitySettings voice, QObject *parent)
    : QObject(parent)
    , m_speech(speech)
    , m_settings(settings)
    , m_language(std::move(language))
    , m_voiceSettings(voice)
    , m_voice(withoutHangover(voice))
{
    m_end.setSingleShot(true);
    m_end.setTimerType(Qt::PreciseTimer);
    connect(&m_end, &QTimer::timeout, this, &TurnTaking::endTurn);
    m_transcribeSoon.setSingleShot(true);
    m_transcribeSoon.setTimerType(Qt::PreciseTimer);
    connect(&m_transcribeSoon, &QTimer::timeout, this, &TurnTaking::transcribeSoFar);
}

TurnTaking::~TurnTaking()
{
    if (m_turn && m_turn->job)
        m_turn->job->abort();
}

void TurnTaking::feed(const char *pcm, qsizetype bytes)
{
    using Change = VoiceActivityDetector::Change;
    switch (m_voice.feed(pcm, bytes)) {
    case Change::SpeechStarted:
        return emit speechStarted();
    case Change::PauseStarted:
        return onPause(qint64(bytes / 2) * 1000 / m_voiceSettings.sampleRate);
    case Change::SpeechResumed:
        dropTurn();
        return emit speechResumed();
    case Change::UtteranceEnded: {
        // A monologue reached the length bound: it is a turn of its own.
        dropTurn();
        return conclude(nullptr, m_voice.takeUtterance());
    }
    case Change::NoiseDiscarded:
        dropTurn();
        return emit noiseDiscarded();
    case Change::None:
        break;
    }
    // Audio that arrives faster than it is spoken (a client catching up after
    // a stall) measures its pause by itself.
    if (!m_turn || !m_voice.isPausing())
        return;
    if (m_voice.pauseMs() >= m_settings.transcribeAfterMs)
        transcribeSoFar();
    if (m_voice.pauseMs() >= neededSilenceMs())
        endTurn();
}

void TurnTaking::onPause(qint64 quietMs)
{
    m_silence.start();
    m_quietBeforeMs = quietMs;
    m_turn = std::make_shared<Turn>();
    m_turn->wantsWords = m_speech.isAvailable() && m_voice.speechMs() >= m_voiceSettings.minSpeechMs;
    emit pauseStarted();
    if (m_turn->wantsWords)
        m_transcribeSoon.start(int(std::max<qint64>(0, m_settings.transcribeAfterMs - quietMs)));
    scheduleEnd();
}

void TurnTaking::transcribeSoFar()
{
    if (m_turn && m_turn->wantsWords && !m_turn->job && !m_turn->words)
        transcribe(m_turn, m_voice.utteranceSoFar());
}

void TurnTaking::transcribe(const std::shared_ptr<Turn> &turn, const QByteArray &pcm)
{
    SttJob *job = m_speech.transcribe(pcm, m_language(), this);
    turn->job = job;
    connect(job, &SttJob::finished, this, [this, turn](const QString &text) { onTranscribed(turn, text); });
    connect(job, &SttJob::failed, this, [this, turn](const QString &message) {
        emit transcriptionFailed(message);
        onTranscribed(turn, {});
    });
}

void TurnTaking::onTranscribed(const std::shared_ptr<Turn> &turn, const QString &text)
{
    turn->job->deleteLater();
    turn->job = nullptr;
    const QString words = text.trimmed();
    turn->words = words;
    if (turn->ended)
        return emit turnEnded(words);
    if (turn != m_turn)
        return;
    if (!words.isEmpty()) {
        turn->heardSent = true;
        emit heard(words);
    }
    scheduleEnd();
}

int TurnTaking::neededSilenceMs() const
{
    // Until the words are known, wait as long as they could ask for.
    if (m_turn->words)
        return turnSilenceMs(*m_turn->words, m_settings);
    return m_turn->wantsWords ? m_settings.trailingMs : m_settings.settledMs;
}

void TurnTaking::scheduleEnd()
{
    m_end.start(int(std::max<qint64>(0, neededSilenceMs() - (m_silence.elapsed() + m_quietBeforeMs))));
}

void TurnTaking::endTurn()
{
    m_end.stop();
    m_transcribeSoon.stop();
    const std::shared_ptr<Turn> turn = std::exchange(m_turn, nullptr);
    if (m_voice.finish() == VoiceActivityDetector::Change::NoiseDiscarded) {
        if (turn && turn->job) {
            turn->job->abort();
            turn->job->deleteLater();
        }
        return emit noiseDiscarded();
    }
    conclude(turn, m_voice.takeUtterance());
}

void TurnTaking::conclude(const std::shared_ptr<Turn> &turn, const QByteArray &utterance)
{
    if (turn && turn->words)
        return emit turnEnded(*turn->words);
    if (turn && turn->job) {
        turn->ended = true;
        return;
    }
    if (!m_speech.isAvailable())
        return emit turnEnded({});
    const auto whole = std::make_shared<Turn>();
    whole->ended = true;
    transcribe(whole, utterance);
}

void TurnTaking::dropTurn()
{
    m_end.stop();
    m_transcribeSoon.stop();
    const std::shared_ptr<Turn> turn = std::exchange(m_turn, nullptr);
    if (!turn)
        return;
    if (turn->job) {
        turn->job->abort();
        turn->job->deleteLater();
        turn->job = nullptr;
    }
    if (turn->heardSent)
        emit abandoned();
}

} // namespace lumivale::server
