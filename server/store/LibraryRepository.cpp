#include "server/store/LibraryRepository.h"

#include "server/store/RecordStamps.h"
#include "server/store/SqlQuery.h"

namespace lumivale::server {

Result<QList<ResumeRow>> LibraryRepository::resumes(const QString &userId) const
{
    QSqlQuery q = preparedQuery(m_db,
        QStringLiteral("SELECT id, title, file_name, is_active, content FROM resumes"
                       " WHERE user_id = ? ORDER BY created_at, id"),
        { userId });
    if (Status ran = execute(q); !ran)
        return Result<QList<ResumeRow>>::failure(ran.error());
    QList<ResumeRow> rows;
    while (q.next())
        rows.append({ q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
            q.value(3).toBool(), q.value(4).toString() });
    return rows;
}

Result<QString> LibraryRepository::addResume(const QString &userId, const ResumeRow &resume, bool makeActive)
{
    QSqlDatabase db = m_db.connection();
    db.transaction();
    QSqlQuery count
        = preparedQuery(m_db, QStringLiteral("SELECT COUNT(*) FROM resumes WHERE user_id = ?"), { userId });
    const bool first = execute(count) && count.next() && count.value(0).toInt() == 0;
    const bool active = makeActive || first;
    if (active) {
        QSqlQuery clear = preparedQuery(
            m_db, QStringLiteral("UPDATE resumes SET is_active = ? WHERE user_id = ?"), { false, userId });
        if (Status ran = execute(clear); !ran) {
            db.rollback();
            return Result<QString>::failure(ran.error());
        }
    }
    const QString id = newRecordId();
    QSqlQuery q = preparedQuery(m_db,
        QStringLiteral("INSERT INTO resumes (id, user_id, title, file_name, is_active,"
                       " content, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        { id, userId, resume.title, resume.fileName, active, resume.text, recordStamp() });
    if (Status ran = execute(q); !ran) {
        db.rollback();
        return Result<QString>::failure(ran.error());
    }
    db.commit();
    return id;
}

Result<bool> LibraryRepository::activateResume(const QString &userId, const QString &resumeId)
{
    if (!ownsResume(userId, resumeId))
        return false;
    QSqlQuery q = preparedQuery(m_db,
        QStringLiteral("UPDATE resumes SET is_active = (id = ?) WHERE user_id = ?"), { resumeId, userId });
    if (Status ran = execute(q); !ran)
        return Result<bool>::failure(ran.error());
    return true;
}

bool LibraryRepository::ownsResume(const QString &userId, const QString &resumeId) const
{
    return owns(QStringLiteral("resumes"), userId, resumeId);
}

Result<QList<DocumentRow>> LibraryRepository::documents(const QString &userId) const
{
    QSqlQuery q = preparedQuery(m_db,
        QStringLiteral("SELECT id, title, file_name, category, content FROM documents"
                       " WHERE user_id = ? ORDER BY created_at, id"),
        { userId });
    if (Status ran = execute(q); !ran)
        return Result<QList<DocumentRow>>::failure(ran.error());
    QList<DocumentRow> rows;
    while (q.next())
        rows.append({ q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
            q.value(3).toString(), q.value(4).toString() });
    return rows;
}

Result<QString> LibraryRepository::addDocument(const QString &userId, const DocumentRow &document)
{
    const QString id = newRecordId();
    QSqlQuery q = preparedQuery(m_db,
        QStringLiteral("INSERT INTO documents (id, user_id, title, file_name, category,"
                       " content, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        { id, userId, document.title, document.fileName, document.category, document.text, recordStamp() });
    if (Status ran = execute(q); !ran)
        return Result<QString>::failure(ran.error());
    return id;
}

bool LibraryRepository::ownsDocument(const QString &userId, const QString &documentId) const
{
    return owns(QStringLiteral("documents"), userId, documentId);
}

Result<bool> LibraryRepository::removeResume(const QString &userId, const QString &resumeId)
{
    return removeOwned(QStringLiteral("resumes"), userId, resumeId);
}

Result<bool> LibraryRepository::removeDocument(const QString &userId, const QString &documentId)
{
    return removeOwned(QStringLiteral("documents"), userId, documentId);
}

Result<bool> LibraryRepository::setDocumentCategory(
    const QString &userId, const QString &documentId, const QString &category)
{
    QSqlQuery q = preparedQuery(m_db,
        QStringLiteral("UPDATE documents SET category = ? WHERE id = ? AND user_id = ?"),
        { category, documentId, userId });
    if (Status ran = execute(q); !ran)
        return Result<bool>::failure(ran.error());
    return q.numRowsAffected() > 0;
}

Result<bool> LibraryRepository::removeOwned(const QString &table, const QString &userId, const QString &id)
{
    // table is one of this class's own constants, never a caller's text.
    QSqlQuery q = preparedQuery(
        m_db, QStringLiteral("DELETE FROM %1 WHERE id = ? AND user_id = ?").arg(table), { id, userId });
    if (Status ran = execute(q); !ran)
        return Result<bool>::failure(ran.error());
    return q.numRowsAffected() > 0;
}

bool LibraryRepository::owns(const QString &table, const QString &userId, const QString &id) const
{
    // table is one of this class's own constants, never a caller's text.
    QSqlQuery q = preparedQuery(
        m_db, QStringLiteral("SELECT 1 FROM %1 WHERE id = ? AND user_id = ?").arg(table), { id, userId });
    return execute(q) && q.next();
}

} // namespace lumivale::server
