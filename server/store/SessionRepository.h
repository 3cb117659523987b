#pragma once

#include "core/Result.h"
#include "server/store/SessionRecordRow.h"

#include <QJsonArray>
#include <QList>
#include <QString>

#include <optional>

namespace lumivale::server {

class Database;

// What a client sends to create a session.
struct SessionDraft {
    QString sessionType = QStringLiteral("interview");
    QString title;
    QString companyName;
    QString role;
    QString jobLink;
    QString jobDescription;
    std::optional<QString> resumeId;
    std::optional<QString> documentId;
    QString language = QStringLiteral("English");
    QString model = QStringLiteral("gemini");
    QString aiInstructions;
    bool autoGenerate = false;
    bool saveTranscript = true;
};

// What a client sends when a session ends.
struct SessionCompletion {
    QString status = QStringLiteral("completed");
    qint64 durationSeconds = 0;
    QString transcript;
    std::optional<QJsonArray> aiSuggestions; // absent: keep what is stored
};

enum class NotesState { None, Pending, Generating, Ready, Failed };

enum class CompletionOutcome { NotFound, Unchanged, Updated };

// Sessions, always within one owner: a session of another user is reported
// exactly like a missing one. findById() alone ignores the owner; it serves
// the realtime socket, which compares the owner itself.
class SessionRepository {
public:
    explicit SessionRepository(Database &db)
        : m_db(db)
    {
    }

    std::optional<SessionRecordRow> findById(const QString &id) const;
    std::optional<SessionRecordRow> findOwned(const QString &userId, const QString &id) const;
    Result<QList<SessionRecordRow>> listForUser(const QString &userId) const;

    Result<QString> create(const QString &userId, const SessionDraft &draft);
    // False when the user owns no session with that id.
    Result<bool> remove(const QString &userId, const QString &id);
    // A completion equal to what is stored changes nothing (Unchanged).
    Result<CompletionOutcome> complete(
        const QString &userId, const QString &id, const SessionCompletion &completion);

    Status setNotes(const QString &id, NotesState state, const QString &notes, const QString &error);

private:
    Database &m_db;
};

QString notesStateName(NotesState state);

} // namespace lumivale::server
