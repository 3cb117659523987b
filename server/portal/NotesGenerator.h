#pragma once

#include "server/store/SessionRecordRow.h"

#include <QHash>
#include <QObject>
#include <QPointer>

namespace lumivale::server {

class LanguageModel;
class LlmStream;
class SessionRepository;
enum class NotesState;

// Writes a session's notes with the language model and stores them on the
// session. Without a model, or before the transcript has arrived, the notes
// are recorded as pending with the reason; asking again once the transcript
// is there starts them.
class NotesGenerator : public QObject {
    Q_OBJECT
public:
    NotesGenerator(SessionRepository &sessions, LanguageModel &model, QObject *parent = nullptr);

    void request(const SessionRecordRow &session);
    // Ends every generation still running and leaves those notes pending,
    // so that no session is left "generating" for ever.
    void abortAll();

private:
    void store(const QString &sessionId, const QString &notes, const QString &error);
    void saveNotes(const QString &sessionId, NotesState state, const QString &notes, const QString &error);

    SessionRepository &m_sessions;
    LanguageModel &m_model;
    QHash<QString, QPointer<LlmStream>> m_running;
};

} // namespace lumivale::server
