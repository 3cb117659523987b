#include "server/realtime/TurnTaking.h"

#include "server/providers/SpeechToText.h"
#include "server/realtime/QuestionDetector.h"

#include <QPointer>
#include <QSet>

#include <optional>

namespace lumivale::server {

namespace {

using speech::VoiceActivityDetector;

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
speech::VoiceActivitySettings withoutHangover(speech::VoiceActivitySettings settings)
{
    settings.hangoverMs = 24 * 60 * 60 * 1000;
    return settings;
}

// The words a streaming service gives a commit, once they are all in.
class StreamedWords final : public SttJob {
public:
    using SttJob::SttJob;
    void abort() override { m_aborted = true; }
    // Whether anyone was still waiting.
    bool deliver(const QString &text)
    {
        if (!m_aborted)
            emit finished(text);
        return !m_aborted;
    }
    bool fail(const QString &message)
    {
        if (!m_aborted)
            emit failed(message);
        return !m_aborted;
    }

private:
    bool m_aborted = false;
};

QString joined(const QString &before, const QString &after)
{
    if (before.isEmpty() || after.isEmpty())
        return before + after;
    return before + u' ' + after;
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

struct TurnTaking::Streamed {
    QString text; // of its commits that have their text, joined
    int pending = 0; // commits still waiting for theirs
    QList<QPointer<StreamedWords>> waiting;
};

TurnTaking::TurnTaking(SpeechToText &speech, TurnSettings settings, std::function<QString()> language,
    speech::VoiceActivitySettings voice, QObject *parent)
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
    m_stream = m_speech.isAvailable() ? m_speech.openStream(m_language(), this) : nullptr;
    if (m_stream) {
        m_utterance = std::make_shared<Streamed>();
        connect(m_stream, &SttStream::completed, this, &TurnTaking::onStreamed);
        connect(m_stream, &SttStream::partial, this, &TurnTaking::onStreamPartial);
        connect(m_stream, &SttStream::failed, this, &TurnTaking::onStreamFailed);
    }
}

TurnTaking::~TurnTaking()
{
    if (m_turn && m_turn->job)
        m_turn->job->abort();
}

void TurnTaking::feed(const char *pcm, qsizetype bytes)
{
    using Change = VoiceActivityDetector::Change;
    const auto change = m_voice.feed(pcm, bytes);
    streamUtterance();
    switch (change) {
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
        endStreamedUtterance(false);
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
    SttJob *job = m_stream ? commitStream() : m_speech.transcribe(pcm, m_language(), this);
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
        endStreamedUtterance(false);
        return emit noiseDiscarded();
    }
    conclude(turn, m_voice.takeUtterance());
}

void TurnTaking::conclude(const std::shared_ptr<Turn> &turn, const QByteArray &utterance)
{
    // Words taken at the pause are the turn's: what follows them is its silence.
    if (turn && turn->words) {
        endStreamedUtterance(false);
        return emit turnEnded(*turn->words);
    }
    if (turn && turn->job) {
        endStreamedUtterance(false);
        turn->ended = true;
        return;
    }
    if (!m_speech.isAvailable())
        return emit turnEnded({});
    if (m_stream && utterance.size() > m_streamed) {
        m_stream->append(utterance.mid(m_streamed));
        m_streamed = utterance.size();
    }
    const auto whole = std::make_shared<Turn>();
    whole->ended = true;
    transcribe(whole, utterance);
    endStreamedUtterance(true);
}

void TurnTaking::streamUtterance()
{
    if (!m_stream)
        return;
    const QByteArray &utterance = m_voice.utteranceSoFar();
    if (utterance.size() <= m_streamed)
        return;
    m_stream->append(utterance.mid(m_streamed));
    m_streamed = utterance.size();
}

SttJob *TurnTaking::commitStream()
{
    streamUtterance();
    m_stream->commit();
    m_commits.append(m_utterance);
    ++m_utterance->pending;
    auto *job = new StreamedWords(this);
    m_utterance->waiting.append(job);
    return job;
}

void TurnTaking::endStreamedUtterance(bool committed)
{
    if (!m_stream)
        return;
    // Noise, or the silence after the words: the service need not hear it.
    if (!committed)
        m_stream->clear();
    m_streamed = 0;
    m_utterance = std::make_shared<Streamed>();
}

void TurnTaking::onStreamed(const QString &text)
{
    if (m_commits.isEmpty())
        return;
    const std::shared_ptr<Streamed> streamed = m_commits.takeFirst();
    streamed->text = joined(streamed->text, text);
    if (--streamed->pending > 0) {
        if (streamed == m_utterance && !streamed->text.isEmpty())
            emit interim(streamed->text);
        return;
    }
    bool delivered = false;
    for (const QPointer<StreamedWords> &job : std::exchange(streamed->waiting, {}))
        if (job && job->deliver(streamed->text))
            delivered = true;
    // The speaker talked on past the pause: its words lead the line being heard.
    if (!delivered && streamed == m_utterance && !streamed->text.isEmpty())
        emit interim(streamed->text);
}

void TurnTaking::onStreamPartial(const QString &text)
{
    // The text being recognised belongs to the oldest commit still waiting
    // (its turn may have ended already: its line is not sent yet), or to the
    // audio not yet committed.
    const std::shared_ptr<Streamed> owner = m_commits.isEmpty() ? m_utterance : m_commits.first();
    if (!text.isEmpty())
        emit interim(joined(owner->text, text));
}

void TurnTaking::onStreamFailed(const QString &message)
{
    bool told = false;
    for (const std::shared_ptr<Streamed> &streamed : std::exchange(m_commits, {})) {
        streamed->pending = 0;
        for (const QPointer<StreamedWords> &job : std::exchange(streamed->waiting, {})) {
            if (job && job->fail(message))
                told = true;
        }
    }
    if (!told)
        emit transcriptionFailed(message);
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
