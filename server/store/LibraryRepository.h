#pragma once

#include "core/Result.h"

#include <QList>
#include <QString>

#include <optional>

namespace lumivale::server {

class Database;

struct ResumeRow {
    QString id;
    QString title;
    QString fileName;
    bool isActive = false;
    QString text;
};

struct DocumentRow {
    QString id;
    QString title;
    QString fileName;
    QString category;
    QString text;
};

// A user's resumes and reference documents, whose text grounds the answers.
class LibraryRepository {
public:
    explicit LibraryRepository(Database &db)
        : m_db(db)
    {
    }

    Result<QList<ResumeRow>> resumes(const QString &userId) const;
    // The first resume a user adds becomes the active one; makeActive moves
    // the mark to this one.
    Result<QString> addResume(const QString &userId, const ResumeRow &resume, bool makeActive);
    Result<bool> activateResume(const QString &userId, const QString &resumeId);
    bool ownsResume(const QString &userId, const QString &resumeId) const;
    // False when the user owns no resume with that id. Sessions linked to it
    // keep running without its text.
    Result<bool> removeResume(const QString &userId, const QString &resumeId);

    Result<QList<DocumentRow>> documents(const QString &userId) const;
    Result<QString> addDocument(const QString &userId, const DocumentRow &document);
    bool ownsDocument(const QString &userId, const QString &documentId) const;
    Result<bool> setDocumentCategory(
        const QString &userId, const QString &documentId, const QString &category);
    Result<bool> removeDocument(const QString &userId, const QString &documentId);

private:
    bool owns(const QString &table, const QString &userId, const QString &id) const;
    Result<bool> removeOwned(const QString &table, const QString &userId, const QString &id);

    Database &m_db;
};

} // namespace lumivale::server
