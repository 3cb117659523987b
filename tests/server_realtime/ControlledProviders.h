/*
 * Stands in for the speech and language services so that timing and cancellation can be tested
 * without a network. Each request creates a job or stream under the parent the caller passes, and
 * its single-shot timer delivers the result from the event loop. A job reports an abort back
 * through a plain pointer to its provider, so the provider must outlive its jobs. Tests read the
 * public counters directly.
 */
#pragma once

// Providers whose answers a test sets and whose requests it counts: the
// speech-to-text answers each transcription with the next of its lines after
// a delay, the model streams a short answer; both count what was asked of
// them and what was broken off.

#include "server/providers/LanguageModel.h"
#include "server/providers/SpeechToText.h"

#include <QStringList>
#include <QTimer>

class ControlledSpeech final : public lumivale::server::SpeechToText {
public:
    ControlledSpeech(QStringList lines, int delayMs)
        : m_lines(std::move(lines))
        , m_delayMs(delayMs)
    {
    }

    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    lumivale::server::SttJob *transcribe(const QByteArray &, const QString &, QObject *parent) override
    {
        // The last line repeats once the list runs out: with two lines, requests 1, 2 and 3 get
        // the first, second and second. An empty list gives index -1, for which value() returns an
        // empty string.
        const QString line = m_lines.value(std::min<qsizetype>(requests++, m_lines.size() - 1));
        return new Job(line, m_delayMs, this, parent);
    }

    int requests = 0;
    int aborted = 0;

private:
    class Job final : public lumivale::server::SttJob {
    public:
        Job(const QString &line, int delayMs, ControlledSpeech *owner, QObject *parent)
            : SttJob(parent)
            , m_owner(owner)
        {
            m_timer.setSingleShot(true);
            connect(&m_timer, &QTimer::timeout, this, [this, line] { emit finished(line); });
            // Even a delay of 0 fires from the event loop and not from here, so the caller has
            // time to connect to the job's signals.
            m_timer.start(delayMs);
        }
        void abort() override
        {
            // Only a job still waiting counts as broken off. Aborting after the answer, or a
            // second time, changes nothing, and stopping the timer means finished() is not
            // emitted.
            if (m_timer.isActive())
                ++m_owner->aborted;
            m_timer.stop();
        }

    private:
        ControlledSpeech *m_owner;
        QTimer m_timer;
    };

    QStringList m_lines;
    int m_delayMs;
};

class ControlledModel final : public lumivale::server::LanguageModel {
public:
    explicit ControlledModel(int firstTokenMs)
        : m_firstTokenMs(firstTokenMs)
    {
    }

    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    lumivale::server::LlmStream *complete(
        const QString &, const QList<lumivale::server::ChatMessage> &messages, QObject *parent) override
    {
        ++requests;
        // The message list must not be empty, since last() requires an element.
        asked.append(messages.last().content);
        return new Stream(m_firstTokenMs, this, parent);
    }

    int requests = 0;
    int aborted = 0;
    QStringList asked; // the last message of each request

private:
    class Stream final : public lumivale::server::LlmStream {
    public:
        Stream(int firstTokenMs, ControlledModel *owner, QObject *parent)
            : LlmStream(parent)
            , m_owner(owner)
        {
            m_timer.setSingleShot(true);
            connect(&m_timer, &QTimer::timeout, this, [this] {
                // The single token equals the final text, so the joined tokens and the finished
                // answer agree.
                emit token(QStringLiteral("Answer"));
                emit finished(QStringLiteral("Answer"));
            });
            m_timer.start(firstTokenMs);
        }
        void abort() override
        {
            // As with speech, an abort counts only before the answer has gone out. After it,
            // neither token() nor finished() follows.
            if (m_timer.isActive())
                ++m_owner->aborted;
            m_timer.stop();
        }

    private:
        ControlledModel *m_owner;
        QTimer m_timer;
    };

    int m_firstTokenMs;
};
