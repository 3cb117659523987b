#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace lumivale::realtime {

// The answer panel's text while an answer streams in: the whole answer so
// far, what the panel shows, and whether the panel follows the live answer.
//
// The answer being streamed always belongs to the newest history entry. The
// panel either follows it ("live") or shows an older entry the user went
// back to; tokens keep filling the stream meanwhile without touching what is
// shown, and going forward to the newest entry shows the stream again. The
// first token shows at once; later ones are shown at most once per refresh
// period, each time as all the tokens since the last: a token that comes a
// full period after the last refresh shows at once too, and one that comes
// sooner waits for the period to run out, so a slow stream is never held back.
//
// While the shown answer is the live answer so far, a refresh only adds the
// new tokens to its end, and says so (shownAnswerGrowth()), so that whatever
// draws it formats only what was added.
class AnswerStream {
public:
    enum class Shown { Answer, Generating, StreamingToken };
    // Told after each change of a shown value.
    using ChangeListener = std::function<void(Shown)>;
    static constexpr int refreshMs = 35;

    explicit AnswerStream(ChangeListener changed);

    const QString &shownAnswer() const { return m_shownAnswer; }
    // While a change of the shown answer is being told: the text added to its
    // end, or none when the answer was replaced.
    std::optional<QStringView> shownAnswerGrowth() const
    {
        if (m_grewFrom < 0)
            return std::nullopt;
        return QStringView(m_shownAnswer).sliced(m_grewFrom);
    }
    bool shownGenerating() const { return m_shownGenerating; }
    // Text, or none when no piece is streaming.
    const std::optional<QString> &shownStreamingToken() const { return m_shownStreamingToken; }
    const QString &answerSoFar() const { return m_accumulator; }

    // A new question: an empty answer in progress, followed on screen.
    void begin();
    void appendToken(const QString &token);
    // The answer is complete: returns it, to be stored in the newest entry.
    QString end();
    // The answer failed: the text stands in for it and is returned to be stored.
    QString fail(const QString &text);
    // The service discards what it streamed so far; the answer goes on.
    void discard();

    // A status text (connecting, unreachable) in place of the live answer.
    void showLiveStatus(const QString &text);
    void setLiveGenerating(bool generating);
    // A screen read: followed on screen with its status text; the answer
    // itself arrives once the service announces the question.
    void beginScreenRead(const QString &statusText);

    // History browsing: the newest entry shows the live stream (or, with none
    // in progress, its stored answer); an older one shows its stored answer.
    void showNewest(const QString &storedAnswer);
    void showOlder(const QString &storedAnswer);
    // An empty panel following the live answer, the stream forgotten.
    void clear();
    void stopRefresh();

    // What the screen itself writes into the panel; the stream is unchanged.
    void setShownAnswer(const QString &text);
    void setShownGenerating(bool generating);
    void setShownStreamingToken(std::optional<QString> token);

private:
    void refresh();
    void cancelRefresh();
    QString finish();
    // Shows the live answer if the panel follows it: only the new tokens when
    // the shown answer is its beginning, the whole of it otherwise.
    void showLiveAnswer();
    // `live`: the text is the live answer so far.
    void replaceShownAnswer(const QString &text, bool live);
    void setLiveStreamingToken(std::optional<QString> token);

    ChangeListener m_changed;
    QString m_shownAnswer;
    // The shown answer is the beginning of m_accumulator, which only grows
    // from there; never true while an older entry is shown.
    bool m_shownIsLive = true;
    qsizetype m_grewFrom = -1; // see shownAnswerGrowth()
    bool m_shownGenerating = false;
    std::optional<QString> m_shownStreamingToken;

    QString m_accumulator;
    QString m_pendingText; // tokens since the panel was last refreshed
    QTimer m_refreshTimer;
    QElapsedTimer m_sinceRefresh; // since the panel last showed the live answer
    bool m_inProgress = false;
    bool m_followsLive = true;
    bool m_liveGenerating = false;
};

} // namespace lumivale::realtime
