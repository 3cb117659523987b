/*
 * Stores interview sessions and reads them back as SessionRecordRow. The reads share one SELECT,
 * which joins in the text of the linked resume and document, and rowFrom turns its result into a
 * row by column number. create, complete and setNotes write to the sessions table alone. Lookups
 * and changes that take a user id match on it in the WHERE clause, so another user's session looks
 * the same as a missing one.
 */
#include "server/store/SessionRepository.h"

#include "server/store/RecordStamps.h"
#include "server/store/SqlQuery.h"

#include <QJsonDocument>

namespace lumivale::server {

namespace {

// rowFrom reads these columns by position, 0 to 25, so a column added here means changing its
// numbers as well. The joins also compare user_id, so a link to another user's resume gives no
// text. LEFT JOIN keeps sessions without a link, and COALESCE turns their missing text into ''.
// The closing space lets callers append WHERE.
const QString SelectColumns = QStringLiteral(
    "SELECT s.id, s.user_id, s.title, s.company_name, s.role, s.job_link, s.job_description,"
    " s.resume_id, s.document_id, s.status, s.session_type, s.language, s.model, s.ai_instructions,"
    " s.auto_generate, s.save_transcript, s.duration_seconds, s.transcript, s.ai_suggestions,"
    " s.notes, s.notes_status, s.notes_error, s.created_at, s.completed_at,"
    " COALESCE(r.content, ''), COALESCE(d.content, '')"
    " FROM sessions s"
    " LEFT JOIN resumes r ON r.id = s.resume_id AND r.user_id = s.user_id"
    " LEFT JOIN documents d ON d.id = s.document_id AND d.user_id = s.user_id ");

QString suggestionsText(const QJsonArray &suggestions)
{
    return QString::fromUtf8(QJsonDocument(suggestions).toJson(QJsonDocument::Compact));
}

SessionRecordRow rowFrom(const QSqlQuery &q)
{
    SessionRecordRow row;
    row.id = q.value(0).toString();
    row.userId = q.value(1).toString();
    row.title = q.value(2).toString();
    row.companyName = q.value(3).toString();
    row.role = q.value(4).toString();
    row.jobLink = q.value(5).toString();
    row.jobDescription = q.value(6).toString();
    row.resumeId = optionalText(q.value(7));
    row.documentId = optionalText(q.value(8));
    row.status = q.value(9).toString();
    row.mode = q.value(10).toString();
    row.language = q.value(11).toString();
    row.model = q.value(12).toString();
    row.aiInstructions = q.value(13).toString();
    row.autoGenerate = q.value(14).toBool();
    row.saveTranscript = q.value(15).toBool();
    row.durationSeconds = q.value(16).toLongLong();
    row.transcript = q.value(17).toString();
    // Text that does not parse as a JSON array gives an empty list, not an error.
    row.aiSuggestions = QJsonDocument::fromJson(q.value(18).toString().toUtf8()).array();
    row.notes = q.value(19).toString();
    row.notesStatus = q.value(20).toString();
    row.notesError = q.value(21).toString();
    row.createdAt = q.value(22).toString();
    row.completedAt = q.value(23).toString();
    row.resumeText = q.value(24).toString();
    row.documentText = q.value(25).toString();
    return row;
}

// nullopt stands for a query that failed as well as for one that matched nothing.
std::optional<SessionRecordRow> firstRow(QSqlQuery &q)
{
    if (!execute(q) || !q.next())
        return std::nullopt;
    return rowFrom(q);
}

} // namespace

QString notesStateName(NotesState state)
{
    // With no default label, compilers can warn when a NotesState value is added but not named
    // here.
    switch (state) {
    case NotesState::None:
        return {};
    case NotesState::Pending:
        return QStringLiteral("pending");
    case NotesState::Generating:
        return QStringLiteral("generating");
    case NotesState::Ready:
        return QStringLiteral("ready");
    case NotesState::Failed:
        return QStringLiteral("failed");
    }
    return {};
}

// Matches the id alone, whoever owns the session; findOwned also checks the user.
std::optional<SessionRecordRow> SessionRepository::findById(const QString &id) const
{
    QSqlQuery q = preparedQuery(m_db, SelectColumns + QStringLiteral("WHERE s.id = ?"), { id });
    return firstRow(q);
}

std::optional<SessionRecordRow> SessionRepository::findOwned(const QString &userId, const QString &id) const
{
    QSqlQuery q = preparedQuery(
        m_db, SelectColumns + QStringLiteral("WHERE s.id = ? AND s.user_id = ?"), { id, userId });
    return firstRow(q);
}

Result<QList<SessionRecordRow>> SessionRepository::listForUser(const QString &userId) const
{
    // Stamps sort as text, so this lists the newest first; the id settles the order of equal
    // stamps.
    QSqlQuery q = preparedQuery(m_db,
        SelectColumns + QStringLiteral("WHERE s.user_id = ? ORDER BY s.created_at DESC, s.id"), { userId });
    if (Status ran = execute(q); !ran)
        return Result<QList<SessionRecordRow>>::failure(ran.error());
    QList<SessionRecordRow> rows;
    while (q.next())
        rows.append(rowFrom(q));
    return rows;
}

Result<QString> SessionRepository::create(const QString &userId, const SessionDraft &d)
{
    const QString id = newRecordId();
    // The status is written into the SQL, so 17 columns take 16 bound values, in column order.
    // Columns left out, such as ai_suggestions, start with the schema's defaults.
    QSqlQuery q = preparedQuery(m_db,
        QStringLiteral(
            "INSERT INTO sessions (id, user_id, title, company_name, role, job_link, job_description,"
            " resume_id, document_id, status, session_type, language, model, ai_instructions,"
            " auto_generate, save_transcript, created_at)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'not_started', ?, ?, ?, ?, ?, ?, ?)"),
        { id, userId, d.title, d.companyName, d.role, d.jobLink, d.jobDescription, nullableText(d.resumeId),
            nullableText(d.documentId), d.sessionType, d.language, d.model, d.aiInstructions, d.autoGenerate,
            d.saveTranscript, recordStamp() });
    if (Status ran = execute(q); !ran)
        return Result<QString>::failure(ran.error());
    return id;
}

Result<bool> SessionRepository::remove(const QString &userId, const QString &id)
{
    QSqlQuery q = preparedQuery(
        m_db, QStringLiteral("DELETE FROM sessions WHERE id = ? AND user_id = ?"), { id, userId });
    if (Status ran = execute(q); !ran)
        return Result<bool>::failure(ran.error());
    // False covers both an unknown id and a session of another user.
    return q.numRowsAffected() > 0;
}

Result<CompletionOutcome> SessionRepository::complete(
    const QString &userId, const QString &id, const SessionCompletion &c)
{
    const auto current = findOwned(userId, id);
    if (!current)
        return CompletionOutcome::NotFound;

    // A session that should not keep its transcript never stores one.
    const QString transcript = current->saveTranscript ? c.transcript : QString();
    // Absent suggestions keep the stored ones, while an empty array that is present replaces them.
    const QJsonArray suggestions = c.aiSuggestions.value_or(current->aiSuggestions);
    // Compares what would be stored, after the transcript rule, so a repeated completion is
    // Unchanged even when it carries a transcript that is not kept. Returning here also leaves the
    // first completed_at as it was.
    if (current->status == c.status && current->durationSeconds == c.durationSeconds
        && current->transcript == transcript && current->aiSuggestions == suggestions)
        return CompletionOutcome::Unchanged;

    QSqlQuery q = preparedQuery(m_db,
        QStringLiteral(
            "UPDATE sessions SET status = ?, duration_seconds = ?, transcript = ?, ai_suggestions = ?,"
            " completed_at = ? WHERE id = ? AND user_id = ?"),
        { c.status, c.durationSeconds, transcript, suggestionsText(suggestions),
            c.status == QLatin1String("completed") ? recordStamp() : QString(), id, userId });
    if (Status ran = execute(q); !ran)
        return Result<CompletionOutcome>::failure(ran.error());
    return CompletionOutcome::Updated;
}

Status SessionRepository::setNotes(
    const QString &id, NotesState state, const QString &notes, const QString &error)
{
    // All three columns are replaced together, so text or an error from an earlier state does not
    // outlive it unless the caller passes it again.
    QSqlQuery q = preparedQuery(m_db,
        QStringLiteral("UPDATE sessions SET notes = ?, notes_status = ?, notes_error = ? WHERE id = ?"),
        { notes, notesStateName(state), error, id });
    return execute(q);
}

} // namespace lumivale::server
