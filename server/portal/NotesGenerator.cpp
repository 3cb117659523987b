/*
 * Turns a session's transcript and suggested answers into a prompt, streams it to the language
 * model and saves the outcome on the session. request() saves the Generating state, and the
 * stream's finished or failed signal later leads through store() to Ready or Failed. m_running
 * holds at most one stream per session id, which lets a new request replace the old one and
 * abortAll() end them all.
 */
#include "server/portal/NotesGenerator.h"

#include "server/providers/LanguageModel.h"
#include "server/store/SessionRepository.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>

namespace lumivale::server {

namespace {

const QString WaitingForTranscript = QStringLiteral("Waiting for the session's transcript.");
const QString StoppedEarly = QStringLiteral("The server stopped before the notes were ready.");

QString suggestionsText(const QJsonArray &suggestions)
{
    QString text;
    for (const QJsonValue &value : suggestions) {
        const QJsonObject entry = value.toObject();
        // Passing both strings in one arg() call keeps a "%2" inside a question from being taken
        // for the answer's place.
        text += QStringLiteral("Q: %1\nA: %2\n\n")
                    .arg(entry.value("question").toString(), entry.value("answer").toString());
    }
    return text;
}

QList<ChatMessage> notesPrompt(const SessionRecordRow &s)
{
    const QString system = QStringLiteral(
        "You write concise notes after a job interview for the candidate. Use short headed sections: "
        "Summary, Questions asked, How the answers went, Follow-ups. Plain text, no preamble.");
    QString user = QStringLiteral("Role: %1\nCompany: %2\nJob description:\n%3\n\n")
                       .arg(s.role, s.companyName, s.jobDescription);
    // request() lets a session through with only one of the two sources, so each section is left
    // out when empty.
    if (!s.transcript.trimmed().isEmpty())
        user += QStringLiteral("Transcript:\n%1\n\n").arg(s.transcript);
    if (!s.aiSuggestions.isEmpty())
        user += QStringLiteral("Suggested answers shown during the call:\n%1")
                    .arg(suggestionsText(s.aiSuggestions));
    return { { QStringLiteral("system"), system, {} }, { QStringLiteral("user"), user, {} } };
}

} // namespace

NotesGenerator::NotesGenerator(SessionRepository &sessions, LanguageModel &model, QObject *parent)
    : QObject(parent)
    , m_sessions(sessions)
    , m_model(model)
{
}

void NotesGenerator::request(const SessionRecordRow &session)
{
    // An aborted stream says nothing more, so nothing else would delete it.
    if (auto running = m_running.take(session.id)) {
        running->abort();
        running->deleteLater();
    }

    if (!m_model.isAvailable()) {
        saveNotes(session.id, NotesState::Pending, {}, m_model.unavailableReason());
        return;
    }
    // Either source is enough to start; a transcript of blanks counts as none.
    if (session.transcript.trimmed().isEmpty() && session.aiSuggestions.isEmpty()) {
        saveNotes(session.id, NotesState::Pending, {}, WaitingForTranscript);
        return;
    }

    saveNotes(session.id, NotesState::Generating, {}, {});
    LlmStream *stream = m_model.complete(session.model, notesPrompt(session), this);
    m_running.insert(session.id, stream);
    // The slots may run after this call has returned, so they hold a copy of the id, not the
    // session reference.
    const QString id = session.id;
    // Blank output counts as a failure: the message makes store() choose Failed over Ready.
    connect(stream, &LlmStream::finished, this, [this, id, stream](const QString &text) {
        store(id, text.trimmed(),
            text.trimmed().isEmpty() ? QStringLiteral("The language model wrote no notes.") : QString());
        stream->deleteLater();
    });
    connect(stream, &LlmStream::failed, this, [this, id, stream](const QString &message) {
        store(id, {}, message);
        stream->deleteLater();
    });
}

void NotesGenerator::store(const QString &sessionId, const QString &notes, const QString &error)
{
    m_running.remove(sessionId);
    saveNotes(sessionId, error.isEmpty() ? NotesState::Ready : NotesState::Failed, notes, error);
}

void NotesGenerator::saveNotes(
    const QString &sessionId, NotesState state, const QString &notes, const QString &error)
{
    // Callers get no result back, so a failed save shows only in the log.
    const Status saved = m_sessions.setNotes(sessionId, state, notes, error);
    if (!saved)
        qWarning().noquote() << "[Lumivale Server] The notes of a session were not saved:" << saved.error();
}

void NotesGenerator::abortAll()
{
    // This relies on abort() emitting no signal: store() would remove entries from the hash while
    // it is being walked.
    for (auto it = m_running.cbegin(); it != m_running.cend(); ++it) {
        // The QPointer is null if the stream has already been deleted.
        if (it.value()) {
            it.value()->abort();
            saveNotes(it.key(), NotesState::Pending, {}, StoppedEarly);
        }
    }
    m_running.clear();
}

} // namespace lumivale::server
