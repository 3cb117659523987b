/*
 * Turns the signals of one model stream into client messages. Tokens pass straight through once
 * m_announced is set, which a plain answer has from the start; until then a screen answer gathers
 * in m_head. Everything sent goes through deliver(), which keeps messages in m_kept while the
 * relay is held, and finish() likewise postpones done() until release().
 */
#include "server/realtime/AnswerRelay.h"

#include "server/providers/LanguageModel.h"
#include "server/realtime/GroundingPrompt.h"

#include <QDebug>

namespace lumivale::server {

namespace {

// A model that ignores the requested first line still gets its answer shown:
// past this many characters without a line break, the head is answer text.
constexpr qsizetype kMaxProblemLineChars = 600;

// Strips Markdown decoration before and after removing the prefix, since it may surround either
// part. An empty result means that the line does not name a problem.
QString problemStatement(QString line)
{
    static const QString decoration = QStringLiteral("*#`_ \t");
    auto strip = [](QString &text) {
        while (!text.isEmpty() && decoration.contains(text.front()))
            text.remove(0, 1);
        while (!text.isEmpty() && decoration.contains(text.back()))
            text.chop(1);
    };
    strip(line);
    if (!line.startsWith(kProblemLinePrefix, Qt::CaseInsensitive))
        return {};
    line.remove(0, kProblemLinePrefix.size());
    strip(line);
    return line;
}

const QString kGenericProblem = QStringLiteral("Coding problem on screen");

} // namespace

AnswerRelay::AnswerRelay(Kind kind, Send send, QObject *parent)
    : QObject(parent)
    , m_kind(kind)
    , m_send(std::move(send))
    , m_announced(kind == Kind::Plain)
{
}

AnswerRelay::~AnswerRelay()
{
    cancel();
}

void AnswerRelay::relay(LlmStream *stream)
{
    m_stream = stream;
    connect(stream, &LlmStream::token, this, &AnswerRelay::onToken);
    connect(stream, &LlmStream::finished, this, &AnswerRelay::onFinished);
    connect(stream, &LlmStream::failed, this, &AnswerRelay::onFailed);
}

void AnswerRelay::cancel()
{
    m_kept.clear();
    m_finishedWhileHeld = false;
    if (!m_stream)
        return;
    // Disconnecting first ensures that nothing emitted during abort() reaches this relay.
    m_stream->disconnect(this);
    m_stream->abort();
    m_stream = nullptr;
}

void AnswerRelay::release()
{
    // Cleared before the kept messages go out, so that anything delivered from now on is sent
    // directly.
    m_held = false;
    for (const protocol::ServerMessage &message : std::exchange(m_kept, {}))
        m_send(message);
    // The stream ended during the hold, so done() is still owed and follows the last message.
    if (std::exchange(m_finishedWhileHeld, false))
        emit done();
}

void AnswerRelay::deliver(const protocol::ServerMessage &message)
{
    if (m_held)
        m_kept.append(message);
    else
        m_send(message);
}

void AnswerRelay::finish()
{
    // Forgetting the ended stream keeps a later cancel() from aborting it.
    m_stream = nullptr;
    if (m_held)
        m_finishedWhileHeld = true;
    else
        emit done();
}

void AnswerRelay::onToken(const QString &piece)
{
    if (m_announced)
        return deliver(protocol::LlmToken { piece });
    m_head += piece;
    // Leading blanks, line breaks included, are skipped, so an empty first line is not taken for
    // the problem line.
    qsizetype start = 0;
    while (start < m_head.size() && m_head.at(start).isSpace())
        ++start;
    const qsizetype lineEnd = m_head.indexOf(u'\n', start);
    if (lineEnd >= 0) {
        const QString problem = problemStatement(m_head.mid(start, lineEnd - start));
        // A first line that names no problem is part of the answer and is passed on with the rest.
        announce(problem, problem.isEmpty() ? m_head.mid(start) : m_head.mid(lineEnd + 1));
    } else if (m_head.size() - start > kMaxProblemLineChars) {
        announce({}, m_head.mid(start));
    }
}

// Switches the relay to direct streaming; the question goes out before any answer text.
void AnswerRelay::announce(const QString &problem, const QString &answerSoFar)
{
    m_announced = true;
    m_head.clear();
    deliver(protocol::QuestionDetected {
        problem.isEmpty() ? kGenericProblem : problem, QStringLiteral("Screen") });
    if (!answerSoFar.isEmpty())
        deliver(protocol::LlmToken { answerSoFar });
}

void AnswerRelay::onFinished()
{
    // The whole answer was one short line, so it is either the problem itself, with no answer text
    // after it, or an answer under the generic title.
    if (!m_announced) {
        const QString head = m_head.trimmed();
        const QString problem = problemStatement(head);
        announce(problem, problem.isEmpty() ? head : QString());
    }
    deliver(protocol::LlmEnd { m_stories });
    finish();
}

// Text still waiting in m_head is not sent; the client gets the error in place of "llm_end".
void AnswerRelay::onFailed(const QString &message)
{
    qWarning().noquote() << "[Lumivale Server] The language model failed:" << message;
    deliver(protocol::ServiceError { protocol::ServiceError::providerUnavailable, message });
    finish();
}

} // namespace lumivale::server
