#pragma once

#include "core/Result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace lumivale::server {

class Database;

struct StoryRow {
    QString id;
    QString title;
    QString question; // empty for a story written by hand
    QString answer;
    QString situation;
    QString task;
    QString action;
    QString result;
    std::optional<double> score; // none for a story written by hand
    bool useInLive = true;
    QString createdAt;
    QString updatedAt;
};

// The parts of a story an edit may change; an absent one stays.
struct StoryEdit {
    std::optional<QString> title;
    std::optional<QString> answer;
    std::optional<bool> useInLive;
};

// A user's stories: the answers they told in practice, and ones they wrote,
// that live answers retell. Every look-up is within one owner. Searching is
// the database's own full-text search (FTS5 on SQLite, tsvector on
// PostgreSQL), ranked, matching any of the words asked about.
class StoryRepository {
public:
    explicit StoryRepository(Database &db)
        : m_db(db)
    {
    }

    // Newest first; with words, the best matches first instead.
    Result<QList<StoryRow>> list(const QString &userId, const QString &words = {}) const;
    std::optional<StoryRow> findOwned(const QString &userId, const QString &id) const;
    // The stories switched on for live answers that best match a question.
    Result<QList<StoryRow>> relevant(const QString &userId, const QString &question, int limit) const;

    Result<QString> add(const QString &userId, const StoryRow &story);
    // A practice answer scored again with the same question and text
    // updates its story instead of making a second one.
    Result<QString> addFromPractice(const QString &userId, const StoryRow &story);
    // False when the user owns no story with that id.
    Result<bool> edit(const QString &userId, const QString &id, const StoryEdit &edit);
    Result<bool> remove(const QString &userId, const QString &id);
    // other's text is appended to keep's and other goes; false when the user
    // does not own both, or they are the same story.
    Result<bool> merge(const QString &userId, const QString &keepId, const QString &otherId);

    // The questions of practised stories that scored below maxScore,
    // weakest first, each once.
    Result<QStringList> weakQuestions(const QString &userId, double maxScore, int limit) const;

    // The words of a text as search terms: letters and digits only, common
    // words left out, at most a few dozen.
    static QStringList searchTerms(const QString &text);

private:
    Result<QList<StoryRow>> search(
        const QString &userId, const QStringList &terms, bool liveOnly, int limit) const;

    Database &m_db;
};

} // namespace lumivale::server
