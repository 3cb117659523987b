#pragma once

#include "server/config/TurnSettings.h"
#include "speech/VoiceActivityDetector.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace lumivale::server {

class SpeechToText;
class SttJob;
class SttStream;

enum class TurnEnding {
    Question, // a complete question
    Settled, // a complete sentence, or nothing telling either way
    Trailing, // stops on a conjunction, a filler or half a clause
};

// What the words heard so far say about whether the speaker has finished.
TurnEnding turnEnding(const QString &words);
// The silence that ends a turn whose words so far are `words`.
int turnSilenceMs(const QString &words, const TurnSettings &settings);

// The interviewer's side of the call cut into turns. A fixed silence would
// either cut questions at a breath or keep every answer waiting, so the
// silence that ends a turn follows the words: as soon as the speaker pauses,
// what they said so far is transcribed, and that text sets how long the
// pause must last (short after a complete question, long after "and" or
// "um"). The transcript of that pause is the turn's own when the speaker
// stays quiet, so a turn costs one transcription unless they go on talking;
// then it is broken off and taken again at the next pause.
//
// A service that streams hears the audio as it comes: each pause commits what
// was said since the last one, and a turn's words are the texts of its
// commits joined, so a pause talked through costs nothing more, and the text
// being recognised is shown as it comes.
class TurnTaking : public QObject {
    Q_OBJECT
public:
    TurnTaking(SpeechToText &speech, TurnSettings settings, std::function<QString()> language,
        speech::VoiceActivitySettings voice = {}, QObject *parent = nullptr);
    ~TurnTaking() override;

    // 16-bit mono PCM at the voice settings' rate, as it arrives.
    void feed(const char *pcm, qsizetype bytes);

signals:
    void speechStarted();
    void pauseStarted();
    void speechResumed();
    // The speech was too short to be a turn.
    void noiseDiscarded();
    // The words of the turn so far, while the speaker is still pausing: the
    // turn may yet go on.
    void heard(const QString &words);
    // The speaker went on after heard(): whatever was begun on those words
    // must stop.
    void abandoned();
    // The turn is over; its words, empty when nothing was understood.
    void turnEnded(const QString &words);
    // The words heard so far while the speaker is still talking (a streaming
    // service only); replaced by the next, or by the turn's words.
    void interim(const QString &words);
    void transcriptionFailed(const QString &message);

private:
    struct Turn;
    struct Streamed;
    void streamUtterance();
    void onStreamed(const QString &text);
    void onStreamPartial(const QString &text);
    void onStreamFailed(const QString &message);
    // Commits the audio streamed since the last commit; job gets the words of
    // the utterance so far once every commit of it has its text.
    SttJob *commitStream();
    void endStreamedUtterance(bool committed);
    void onPause(qint64 quietMs);
    void transcribe(const std::shared_ptr<Turn> &turn, const QByteArray &pcm);
    void transcribeSoFar();
    void onTranscribed(const std::shared_ptr<Turn> &turn, const QString &words);
    int neededSilenceMs() const;
    void scheduleEnd();
    void endTurn();
    // The turn is over: its words, from its transcript or a new one of the whole utterance.
    void conclude(const std::shared_ptr<Turn> &turn, const QByteArray &utterance);
    void dropTurn();

    SpeechToText &m_speech;
    TurnSettings m_settings;
    std::function<QString()> m_language;
    speech::VoiceActivitySettings m_voiceSettings;
    speech::VoiceActivityDetector m_voice;
    std::shared_ptr<Turn> m_turn; // the turn being paused in, if any
    QElapsedTimer m_silence; // since the current pause was seen
    qint64 m_quietBeforeMs = 0; // the quiet frame that showed it
    QTimer m_end;
    QTimer m_transcribeSoon;
    SttStream *m_stream = nullptr;
    qsizetype m_streamed = 0; // bytes of the utterance so far appended to the stream
    std::shared_ptr<Streamed> m_utterance; // what the stream made of the current utterance
    QList<std::shared_ptr<Streamed>> m_commits; // whose each commit awaiting its text was
};

} // namespace lumivale::server
