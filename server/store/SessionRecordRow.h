#pragma once

#include <QJsonArray>
#include <QString>

#include <optional>

namespace lumivale::server {

// One stored interview session, with the text of its linked resume and
// document joined in so the realtime socket can ground its answers.
struct SessionRecordRow {
    QString id;
    QString userId;
    QString title;
    QString companyName;
    QString role;
    QString jobLink;
    QString jobDescription;
    std::optional<QString> resumeId;
    std::optional<QString> documentId;
    QString status; // "not_started", "completed"
    QString mode; // "interview" or "mock"
    QString language;
    QString model; // "gemini" or "chatgpt"
    QString aiInstructions;
    bool autoGenerate = false;
    bool saveTranscript = true;
    qint64 durationSeconds = 0;
    QString transcript;
    QJsonArray aiSuggestions;
    QString notes;
    QString notesStatus; // "", "pending", "generating", "ready", "failed"
    QString notesError;
    QString createdAt; // ISO 8601, UTC
    QString completedAt; // ISO 8601, UTC; empty until completed

    // Grounding text of the linked records (empty when none is linked).
    QString resumeText;
    QString documentText;

    bool isCompleted() const { return status == QLatin1String("completed"); }
};

} // namespace lumivale::server
