/*
 * Keeps users' stories in the stories table and finds them again by full-text search. Reads that
 * return whole stories share one column list and one row reader, so both must change together. A
 * list() with words and relevant() both reduce free text to terms through searchTerms() and pass
 * them to search(), which writes the query for whichever database is connected. Statements on
 * existing stories carry the user id in their WHERE clause, so another user's story behaves like a
 * missing one.
 */
#include "server/store/StoryRepository.h"

#include "server/store/RecordStamps.h"
#include "server/store/SqlQuery.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace lumivale::server {

namespace {

// Caps the terms one query can carry. Words past the cap are dropped, so the earliest distinct
// words of a long text decide the search.
constexpr qsizetype kMaxTerms = 32;

// The order is a contract with rowAt(), which reads by position: s.id is 0 and s.updated_at is 11.
// The prefix requires each query to alias the table as s, and keeps the names unambiguous in the
// join with stories_fts.
const QString kColumns = QStringLiteral("s.id, s.title, s.question, s.answer, s.situation, s.task, s.action,"
                                        " s.result, s.score, s.use_in_live, s.created_at, s.updated_at");

// The query must already stand on a row, after a successful next().
StoryRow rowAt(const QSqlQuery &q)
{
    StoryRow row;
    row.id = q.value(0).toString();
    row.title = q.value(1).toString();
    row.question = q.value(2).toString();
    row.answer = q.value(3).toString();
    row.situation = q.value(4).toString();
    row.task = q.value(5).toString();
    row.action = q.value(6).toString();
    row.result = q.value(7).toString();
    // A NULL score stays absent; converting it would give 0, which looks like a real and very weak
    // result.
    if (!q.value(8).isNull())
        row.score = q.value(8).toDouble();
    row.useInLive = q.value(9).toBool();
    row.createdAt = q.value(10).toString();
    row.updatedAt = q.value(11).toString();
    return row;
}

// Runs a prepared and fully bound query. No matching rows is a success with an empty list; only a
// failed execution is a failure.
Result<QList<StoryRow>> rowsOf(QSqlQuery &q)
{
    if (Status ran = execute(q); !ran)
        return Result<QList<StoryRow>>::failure(ran.error());
    QList<StoryRow> rows;
    while (q.next())
        rows.append(rowAt(q));
    return rows;
}

// An absent score is bound as a typed null and so stored as NULL, which weakQuestions() filters
// out.
QVariant scoreValue(const std::optional<double> &score)
{
    return score ? QVariant(*score) : QVariant(QMetaType(QMetaType::Double));
}

// Words that say nothing about which story is meant: English function words
// and the stock phrasing of interview questions.
const QSet<QString> &commonWords()
{
    // Built once, on the first call. Entries must be lower case, because searchTerms() lower-cases
    // a word before looking it up here.
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char *w : { "a", "about", "after", "all", "also", "an", "and", "any", "are", "as", "at",
                 "be", "been", "before", "between", "but", "by", "can", "could", "describe", "did", "do",
                 "does", "during", "ever", "example", "for", "from", "give", "had", "has", "have", "how", "i",
                 "if", "in", "into", "is", "it", "its", "me", "my", "of", "on", "or", "our", "share", "so",
                 "some", "tell", "that", "the", "their", "them", "then", "there", "they", "this", "through",
                 "time", "to", "until", "us", "was", "we", "were", "what", "when", "while", "where", "which",
                 "who", "why", "will", "with", "would", "you", "your" })
            set.insert(QString::fromLatin1(w));
        return set;
    }();
    return words;
}

} // namespace

// Splits at every character that is neither letter nor digit and keeps the order of first
// appearance. "Tell me about the C++ outage, the outage of 2023" gives "outage" and "2023": "c" is
// too short, the second "outage" is a duplicate and the rest are common words.
QStringList StoryRepository::searchTerms(const QString &text)
{
    QStringList terms;
    QString word;
    // The word is cleared before the checks, so a rejected one cannot run into the next.
    // Consecutive separators call this with an empty word, which the length check discards.
    auto flush = [&] {
        const QString term = word.toLower();
        word.clear();
        if (term.size() < 2 || commonWords().contains(term) || terms.contains(term))
            return;
        if (terms.size() < kMaxTerms)
            terms.append(term);
    };
    for (const QChar c : text) {
        if (c.isLetterOrNumber())
            word += c;
        else
            flush();
    }
    // A text that ends in a letter or digit still has its last word pending.
    flush();
    return terms;
}

Result<QList<StoryRow>> StoryRepository::list(const QString &userId, const QString &words) const
{
    // Blank words count as no words and list everything. Words that are all common, such as "what
    // about the", leave no terms and so give an empty list, not the full one.
    if (!words.trimmed().isEmpty())
        return search(userId, searchTerms(words), false, 200);
    // The id settles the order of stories created at the same stamp, so repeated calls agree.
    QSqlQuery q = preparedQuery(m_db,
        QStringLiteral("SELECT %1 FROM stories s WHERE s.user_id = ? ORDER BY s.created_at DESC, s.id")
            .arg(kColumns),
        { userId });
    return rowsOf(q);
}

std::optional<StoryRow> StoryRepository::findOwned(const QString &userId, const QString &id) const
{
    QSqlQuery q = preparedQuery(m_db,
        QStringLiteral("SELECT %1 FROM stories s WHERE s.id = ? AND s.user_id = ?").arg(kColumns),
        { id, userId });
    if (!execute(q) || !q.next())
        return std::nullopt;
    return rowAt(q);
}

Result<QList<StoryRow>> StoryRepository::relevant(
    const QString &userId, const QString &question, int limit) const
{
    return search(userId, searchTerms(question), true, limit);
}

Result<QList<StoryRow>> StoryRepository::search(
    const QString &userId, const QStringList &terms, bool liveOnly, int limit) const
{
    // Without terms there is no valid match expression to build, so the answer is empty without
    // asking the database.
    if (terms.isEmpty() || limit <= 0)
        return QList<StoryRow> {};
    // The terms hold letters and digits only, so neither query language can
    // read anything in them but words; they are bound as values all the same.
    const QString onlyLive = liveOnly ? QStringLiteral(" AND s.use_in_live = ?") : QString();
    // Bound by hand because the number of values depends on liveOnly. The order of the
    // addBindValue() calls must follow the placeholders, and it differs between the two branches.
    QSqlQuery q(m_db.connection());
    if (m_db.isPostgres()) {
        // Weights for D, C, B, A: a title counts most, but not so much that one
        // shared word in it outweighs several in a story's text.
        q.prepare(QStringLiteral(
            "SELECT %1 FROM stories s WHERE s.user_id = ?%2"
            " AND s.search @@ to_tsquery('english', ?)"
            " ORDER BY ts_rank('{0.1, 0.3, 0.5, 0.6}', s.search, to_tsquery('english', ?)) DESC,"
            " s.created_at DESC LIMIT ?")
                      .arg(kColumns, onlyLive));
        // Any one term is enough for a match: "outage" and "2023" become "outage | 2023". The
        // string is bound twice, once for the filter and once for the rank.
        const QString query = terms.join(QStringLiteral(" | "));
        q.addBindValue(userId);
        if (liveOnly)
            q.addBindValue(true);
        q.addBindValue(query);
        q.addBindValue(query);
    } else {
        // bm25() returns smaller numbers for better matches, hence the ascending order here
        // against DESC in the other branch. The weights follow the column order of stories_fts;
        // the 0.0 keeps its first column out of the rank.
        q.prepare(QStringLiteral("SELECT %1 FROM stories_fts JOIN stories s ON s.id = stories_fts.story_id"
                                 " WHERE stories_fts MATCH ? AND s.user_id = ?%2"
                                 " ORDER BY bm25(stories_fts, 0.0, 4.0, 2.0, 1.0), s.created_at DESC LIMIT ?")
                      .arg(kColumns, onlyLive));
        // Quotes make each term a plain FTS5 string, giving for example "outage" OR "2023".
        QStringList quoted;
        for (const QString &term : terms)
            quoted.append(u'"' + term + u'"');
        q.addBindValue(quoted.join(QStringLiteral(" OR ")));
        q.addBindValue(userId);
        if (liveOnly)
            q.addBindValue(true);
    }
    q.addBindValue(limit);
    return rowsOf(q);
}

// The id and both stamps are made here; whatever the caller put in those fields of story is
// ignored. Returns the new id.
Result<QString> StoryRepository::add(const QString &userId, const StoryRow &story)
{
    const QString id = newRecordId();
    const QString stamp = recordStamp();
    QSqlQuery q = preparedQuery(m_db,
        QStringLiteral("INSERT INTO stories (id, user_id, title, question, answer, situation, task, action,"
                       " result, score, use_in_live, created_at, updated_at)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        { id, userId, story.title, story.question, story.answer, story.situation, story.task, story.action,
            story.result, scoreValue(story.score), story.useInLive, stamp, stamp });
    if (Status ran = execute(q); !ran)
        return Result<QString>::failure(ran.error());
    return id;
}

// Looks for the user's newest story with exactly this question and answer. A difference of one
// character in either makes a new story.
Result<QString> StoryRepository::addFromPractice(const QString &userId, const StoryRow &story)
{
    QSqlQuery same = preparedQuery(m_db,
        QStringLiteral("SELECT id FROM stories WHERE user_id = ? AND question = ? AND answer = ?"
                       " ORDER BY created_at DESC LIMIT 1"),
        { userId, story.question, story.answer });
    if (Status ran = execute(same); !ran)
        return Result<QString>::failure(ran.error());
    if (!same.next())
        return add(userId, story);
    const QString id = same.value(0).toString();
    // Only the breakdown, the score and the update stamp are replaced. The title and the live
    // switch stay as they are, so a choice made through edit() survives another scoring.
    QSqlQuery q = preparedQuery(m_db,
        QStringLiteral("UPDATE stories SET situation = ?, task = ?, action = ?, result = ?, score = ?,"
                       " updated_at = ? WHERE id = ? AND user_id = ?"),
        { story.situation, story.task, story.action, story.result, scoreValue(story.score), recordStamp(), id,
            userId });
    if (Status ran = execute(q); !ran)
        return Result<QString>::failure(ran.error());
    return id;
}

Result<bool> StoryRepository::edit(const QString &userId, const QString &id, const StoryEdit &edit)
{
    // The stored row supplies the values for absent parts of the edit. A part that is present but
    // empty does overwrite.
    const auto current = findOwned(userId, id);
    if (!current)
        return false;
    QSqlQuery q = preparedQuery(m_db,
        QStringLiteral("UPDATE stories SET title = ?, answer = ?, use_in_live = ?, updated_at = ?"
                       " WHERE id = ? AND user_id = ?"),
        { edit.title.value_or(current->title), edit.answer.value_or(current->answer),
            edit.useInLive.value_or(current->useInLive), recordStamp(), id, userId });
    if (Status ran = execute(q); !ran)
        return Result<bool>::failure(ran.error());
    // No row is affected when the story was deleted after the read above, which is again reported
    // as false.
    return q.numRowsAffected() > 0;
}

Result<bool> StoryRepository::remove(const QString &userId, const QString &id)
{
    QSqlQuery q = preparedQuery(
        m_db, QStringLiteral("DELETE FROM stories WHERE id = ? AND user_id = ?"), { id, userId });
    if (Status ran = execute(q); !ran)
        return Result<bool>::failure(ran.error());
    return q.numRowsAffected() > 0;
}

Result<bool> StoryRepository::merge(const QString &userId, const QString &keepId, const QString &otherId)
{
    // With equal ids the delete below would remove the very story just updated.
    if (keepId == otherId)
        return false;
    const auto keep = findOwned(userId, keepId);
    const auto other = findOwned(userId, otherId);
    if (!keep || !other)
        return false;
    // A blank side adds nothing, so no stray separator appears: "A" and "" give "A", while "A" and
    // "B" give both with an empty line between.
    auto joined = [](const QString &a, const QString &b) {
        if (a.trimmed().isEmpty())
            return b;
        if (b.trimmed().isEmpty())
            return a;
        return a + QStringLiteral("\n\n") + b;
    };
    // The update and the delete belong in one transaction: half a merge would either leave the
    // other text in two stories or lose it.
    QSqlDatabase db = m_db.connection();
    db.transaction();
    // The other story's question and score only fill gaps. A kept score of 0 counts as present,
    // since the optional is tested and not its number. Title, live switch and creation stamp of
    // the kept story do not change.
    QSqlQuery update = preparedQuery(m_db,
        QStringLiteral("UPDATE stories SET question = ?, answer = ?, situation = ?, task = ?, action = ?,"
                       " result = ?, score = ?, updated_at = ? WHERE id = ? AND user_id = ?"),
        { keep->question.isEmpty() ? other->question : keep->question, joined(keep->answer, other->answer),
            joined(keep->situation, other->situation), joined(keep->task, other->task),
            joined(keep->action, other->action), joined(keep->result, other->result),
            scoreValue(keep->score ? keep->score : other->score), recordStamp(), keepId, userId });
    QSqlQuery drop = preparedQuery(
        m_db, QStringLiteral("DELETE FROM stories WHERE id = ? AND user_id = ?"), { otherId, userId });
    // The delete runs only after the update has succeeded, because the other story's text exists
    // nowhere else until then.
    Status ran = execute(update);
    if (ran)
        ran = execute(drop);
    if (!ran) {
        db.rollback();
        return Result<bool>::failure(ran.error());
    }
    if (!db.commit())
        return Result<bool>::failure(QStringLiteral("Database error: %1").arg(db.lastError().text()));
    return true;
}

Result<QStringList> StoryRepository::weakQuestions(const QString &userId, double maxScore, int limit) const
{
    // Newest first matters: the loop below keeps the first score it meets for a question and skips
    // the older ones.
    QSqlQuery q = preparedQuery(m_db,
        QStringLiteral("SELECT question, score FROM stories WHERE user_id = ? AND score IS NOT NULL"
                       " AND question <> '' ORDER BY created_at DESC"),
        { userId });
    if (Status ran = execute(q); !ran)
        return Result<QStringList>::failure(ran.error());
    // A question practised again counts by its latest score.
    QHash<QString, double> latest;
    QStringList order;
    while (q.next()) {
        const QString question = q.value(0).toString();
        if (latest.contains(question))
            continue;
        latest.insert(question, q.value(1).toDouble());
        order.append(question);
    }
    QStringList weak;
    // Filtering comes after the older scores are gone. With maxScore 6, a question scored 4 and
    // later 8 is not weak, and one whose latest score is exactly 6 is not either.
    for (const QString &question : order) {
        if (latest.value(question) < maxScore)
            weak.append(question);
    }
    // A stable sort leaves equal scores in the order of the query, the newest first.
    std::stable_sort(weak.begin(), weak.end(),
        [&latest](const QString &a, const QString &b) { return latest.value(a) < latest.value(b); });
    return weak.mid(0, limit);
}

} // namespace lumivale::server
