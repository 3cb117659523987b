#pragma once

#include "formatting/AnswerBlockModel.h"
#include "ui/answer/CopiedFlag.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace lumivale {

// The answer panel's rules: what it shows for the question, the speech
// state and the answer in `blocks`, its text sizes, history paging and copy.
// Whoever supplies the answer writes it into `blocks` (a streamed piece with
// append(), another answer with reset()), so a streamed piece formats and
// redraws only the block it lands in.
class AnswerPanelState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString question READ question WRITE setQuestion NOTIFY questionChanged)
    Q_PROPERTY(QString answer READ answer NOTIFY answerChanged)
    Q_PROPERTY(bool generating READ generating WRITE setGenerating NOTIFY generatingChanged)
    // "idle", "speaking", "pausing", "triggered", or another word (treated as idle).
    Q_PROPERTY(QString pauseStatus READ pauseStatus WRITE setPauseStatus NOTIFY pauseStatusChanged)
    // The session's question/answer history, a list model; only its length counts here.
    Q_PROPERTY(QObject *history READ history WRITE setHistory NOTIFY pagingChanged)
    Q_PROPERTY(int historyCount READ historyCount NOTIFY pagingChanged)
    Q_PROPERTY(int historyIndex READ historyIndex WRITE setHistoryIndex NOTIFY pagingChanged)
    // -2 to +4.
    Q_PROPERTY(int fontLevel READ fontLevel WRITE setFontLevel NOTIFY fontLevelChanged)
    // The titles of the user's own stories the answer drew on.
    Q_PROPERTY(QStringList stories READ stories WRITE setStories NOTIFY storiesChanged)
    // "From your story: …" naming them; empty when there are none.
    Q_PROPERTY(QString storiesText READ storiesText NOTIFY storiesChanged)

    Q_PROPERTY(lumivale::formatting::AnswerBlockModel *blocks READ blocks CONSTANT)
    Q_PROPERTY(bool hasQuestion READ hasQuestion NOTIFY questionChanged)
    Q_PROPERTY(bool hasAnswer READ hasAnswer NOTIFY answerChanged)
    Q_PROPERTY(bool canCopy READ canCopy NOTIFY canCopyChanged)
    Q_PROPERTY(QString questionIcon READ questionIcon NOTIFY questionChanged)
    Q_PROPERTY(QString questionLabel READ questionLabel NOTIFY questionChanged)
    Q_PROPERTY(bool pillShown READ pillShown NOTIFY speechStateChanged)
    Q_PROPERTY(QString pillText READ pillText NOTIFY speechStateChanged)
    Q_PROPERTY(QString pillTone READ pillTone NOTIFY speechStateChanged)
    Q_PROPERTY(bool pillPulsing READ pillPulsing NOTIFY speechStateChanged)
    Q_PROPERTY(QString waitingText READ waitingText NOTIFY speechStateChanged)
    Q_PROPERTY(QString waitingTone READ waitingTone NOTIFY speechStateChanged)
    Q_PROPERTY(bool canGoPrevious READ canGoPrevious NOTIFY pagingChanged)
    Q_PROPERTY(bool canGoNext READ canGoNext NOTIFY pagingChanged)
    // The number of entries when there are two or more; 0 hides the badge.
    Q_PROPERTY(int badge READ badge NOTIFY pagingChanged)

    Q_PROPERTY(qreal bodySize READ bodySize NOTIFY fontLevelChanged)
    Q_PROPERTY(qreal headingSize READ headingSize NOTIFY fontLevelChanged)
    Q_PROPERTY(qreal codeSize READ codeSize NOTIFY fontLevelChanged)
    Q_PROPERTY(qreal questionSize READ questionSize NOTIFY fontLevelChanged)

    Q_PROPERTY(lumivale::CopiedFlag *copy READ copyFlag CONSTANT)
    // "up", "down" or empty.
    Q_PROPERTY(QString feedback READ feedback NOTIFY feedbackChanged)
    Q_PROPERTY(bool expanded READ expanded NOTIFY expandedChanged)
    Q_PROPERTY(int minHeight MEMBER minHeight CONSTANT)
    Q_PROPERTY(int maxHeight MEMBER maxHeight CONSTANT)
    Q_PROPERTY(int expandedHeight MEMBER expandedHeight CONSTANT)

public:
    static constexpr int minHeight = 480;
    static constexpr int maxHeight = 620;
    static constexpr int expandedHeight = 640;

    explicit AnswerPanelState(QObject *parent = nullptr);

    const QString &question() const { return m_question; }
    void setQuestion(const QString &question);
    const QString &answer() const { return m_blocks.text(); }
    bool generating() const { return m_generating; }
    void setGenerating(bool generating);
    const QString &pauseStatus() const { return m_pauseStatus; }
    void setPauseStatus(const QString &status);
    QObject *history() const { return m_history; }
    void setHistory(QObject *history);
    int historyCount() const { return m_history ? m_history->rowCount() : 0; }
    int historyIndex() const { return m_historyIndex; }
    void setHistoryIndex(int index);
    int fontLevel() const { return m_fontLevel; }
    void setFontLevel(int level);
    const QStringList &stories() const { return m_stories; }
    void setStories(const QStringList &stories);
    QString storiesText() const;

    formatting::AnswerBlockModel *blocks() { return &m_blocks; }
    bool hasQuestion() const { return !m_question.isEmpty(); }
    bool hasAnswer() const { return !answer().isEmpty(); }
    bool canCopy() const { return !copyText().isEmpty(); }
    QString questionIcon() const;
    QString questionLabel() const;
    bool pillShown() const { return hasQuestion() && !hasAnswer() && !m_generating; }
    QString pillText() const;
    // "amber", "cyan", "purple" or "green": the theme colour of the pill.
    QString pillTone() const;
    bool pillPulsing() const;
    QString waitingText() const;
    // "amber", "cyan", or empty for the dimmed default.
    QString waitingTone() const;
    bool canGoPrevious() const { return m_historyIndex > 0; }
    bool canGoNext() const { return m_historyIndex < historyCount() - 1; }
    int badge() const { return historyCount() >= 2 ? historyCount() : 0; }

    qreal bodySize() const;
    qreal headingSize() const;
    qreal codeSize() const;
    qreal questionSize() const;

    CopiedFlag *copyFlag() { return &m_copy; }
    const QString &feedback() const { return m_feedback; }
    bool expanded() const { return m_expanded; }

    // "Question: …\n\nAnswer: …" with a question, else the answer alone.
    QString copyText() const;
    // Both copy buttons; nothing happens without question and answer.
    Q_INVOKABLE void copyAll() { m_copy.copy(copyText()); }
    // A thumb sets its mark, or clears it when it is already set.
    Q_INVOKABLE void toggleFeedback(const QString &mark);
    Q_INVOKABLE void toggleExpanded();

    // The QML file that draws a block of this kind.
    Q_INVOKABLE QString formSource(int kind) const;
    // "amber", "sky", "green", "purple" or "plain": the theme colour of a block's tone.
    Q_INVOKABLE QString toneName(int tone) const;
    // A line's spans as rich text: bold white, inline code chips, semibold emphasis.
    Q_INVOKABLE QString richText(const QVariantList &spans, const QColor &strong, const QColor &code,
        const QColor &codeBackground, const QString &monoFamily) const;
    static constexpr qreal inlineCodeSize = 11.5;

signals:
    void questionChanged();
    void answerChanged();
    void generatingChanged();
    void pauseStatusChanged();
    void speechStateChanged();
    void pagingChanged();
    void fontLevelChanged();
    void canCopyChanged();
    void feedbackChanged();
    void expandedChanged();
    void storiesChanged();

private:
    void onAnswerChanged();
    void updateCanCopy();

    QString m_question;
    formatting::AnswerBlockModel m_blocks;
    bool m_hadAnswer = false;
    bool m_generating = false;
    QString m_pauseStatus = QStringLiteral("idle");
    QPointer<QAbstractItemModel> m_history;
    int m_historyIndex = -1;
    int m_fontLevel = 0;
    bool m_canCopy = false;
    CopiedFlag m_copy;
    QString m_feedback;
    bool m_expanded = false;
    QStringList m_stories;
};

} // namespace lumivale
