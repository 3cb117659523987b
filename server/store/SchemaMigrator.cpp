/*
 * Brings the database to the schema listed at the bottom and records each version it applies.
 * migrate makes sure schema_version exists, then hands the steps in list order to apply, which
 * opens a transaction, looks the version up, runs its statements and adds its row. The first step
 * to fail ends the run, and the versions committed before it stay, so a later run picks up from
 * there. The list is plain data: shared SQL, then SQL for SQLite or PostgreSQL alone. The
 * repositories' queries depend on the tables and columns it creates.
 */
#include "server/store/SchemaMigrator.h"

#include "server/store/Database.h"
#include "server/store/RecordStamps.h"

#include <QSqlError>
#include <QSqlQuery>

namespace lumivale::server {

namespace {

QString sqlError(const QSqlQuery &query)
{
    return query.lastError().text();
}

} // namespace

// Gives 0 when schema_version does not exist, since the query then fails, and also when the table
// is empty: MAX still returns one row, whose NULL reads as 0. This is the highest version
// recorded, not proof that the lower ones are: with rows 1 and 3 it returns 3, while migrate would
// still apply a listed version 2, because apply looks each version up by itself.
int SchemaMigrator::currentVersion() const
{
    QSqlQuery query(m_db.connection());
    if (!query.exec(QStringLiteral("SELECT MAX(version) FROM schema_version")) || !query.next())
        return 0;
    return query.value(0).toInt();
}

Status SchemaMigrator::migrate(const QList<SchemaStep> &steps)
{
    QSqlQuery query(m_db.connection());
    // This table is made outside the steps' transactions because apply queries it before it runs a
    // step's statements, even on an empty database. Its primary key also keeps a version from
    // being recorded twice.
    if (!m_db.connection().tables().contains(QStringLiteral("schema_version"))
        && !query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version ("
                                      " version INTEGER PRIMARY KEY,"
                                      " applied_at TEXT NOT NULL)")))
        return Status::failure(QStringLiteral("Cannot create schema_version: %1").arg(sqlError(query)));

    // Order matters: step 4 drops login_failures, which step 2 creates, and step 5 alters the
    // users table of step 1. Stopping at the first failure keeps a later step from running on a
    // schema it does not expect.
    for (const SchemaStep &step : steps) {
        if (Status applied = apply(step); !applied)
            return applied;
    }
    return {};
}

// Once the transaction has begun, each way out ends it, by a commit or through fail, so the next
// step can begin its own.
Status SchemaMigrator::apply(const SchemaStep &step)
{
    QSqlDatabase db = m_db.connection();
    if (!db.transaction())
        return Status::failure(QStringLiteral("Cannot start a transaction: %1").arg(db.lastError().text()));

    // The argument is built before the body runs, so the message holds the statement's own error
    // and not whatever the rollback leaves behind. The rollback also takes back tables this step
    // has already created, as both SQLite and PostgreSQL treat CREATE and ALTER as part of the
    // transaction.
    auto fail = [&db, &step](const QString &why) {
        db.rollback();
        // The version goes in first: a number cannot bring in a new place marker, so a % sign
        // within the database's error text is left as it is.
        return Status::failure(QStringLiteral("Schema version %1 failed: %2").arg(step.version).arg(why));
    };

    QSqlQuery query(db);
    // Servers starting together on one PostgreSQL database take turns here;
    // the lock ends with the transaction.
    if (m_db.isPostgres() && !query.exec(QStringLiteral("SELECT pg_advisory_xact_lock(727274)")))
        return fail(sqlError(query));

    // The lookup must follow the lock. A PostgreSQL server that waited for another one's step then
    // sees the row that server committed and skips the step; looking first, both could find no row
    // and both run CREATE TABLE.
    query.prepare(QStringLiteral("SELECT 1 FROM schema_version WHERE version = ?"));
    query.addBindValue(step.version);
    if (!query.exec())
        return fail(sqlError(query));
    if (query.next()) {
        // Nothing was written, so this commit only closes the transaction and, on PostgreSQL,
        // gives up the lock.
        db.commit();
        return {};
    }

    // Shared statements come first because the others build on them: in step 6 the FTS5 triggers
    // and the tsvector column both need the stories table. Steps 1 to 5 leave both extra lists
    // empty, so just the shared ones run.
    for (const QString &statement :
        step.statements + (m_db.isPostgres() ? step.postgresOnly : step.sqliteOnly)) {
        if (!query.exec(statement))
            return fail(sqlError(query));
    }
    query.prepare(QStringLiteral("INSERT INTO schema_version (version, applied_at) VALUES (?, ?)"));
    query.addBindValue(step.version);
    query.addBindValue(recordStamp());
    if (!query.exec())
        return fail(sqlError(query));
    // Until this succeeds nothing of the step is kept, so a failed commit is reported like a
    // failed statement.
    if (!db.commit())
        return fail(db.lastError().text());
    return {};
}

// Steps already recorded are skipped, so editing one changes nothing in a database that has it; a
// change needs a new step at the end with a higher, unused number. A step that reuses a number
// would be skipped as well. Tables come before their indexes, and users before the tables that
// reference it. sessions.resume_id and document_id carry no foreign key, so removing a resume can
// leave its id behind, and the session queries then join in empty text.
const QList<SchemaStep> &serverSchema()
{
    // Built once on the first call and kept until the program ends, so the returned reference
    // stays valid. The lists are matched by position: shared, SQLite, PostgreSQL; swapping the
    // last two would send FTS5 SQL to PostgreSQL. A NOT NULL column added to a filled table needs
    // a default, as token_generation has. The text joined for the story search would be NULL if
    // one part were, which the NOT NULL columns rule out. PostgreSQL accepts just immutable
    // expressions in a generated column, hence the configuration named in each to_tsvector.
    static const QList<SchemaStep> steps = {
        { 1,
            {
                QStringLiteral("CREATE TABLE users ("
                               " id TEXT PRIMARY KEY,"
                               " email TEXT NOT NULL UNIQUE,"
                               " password_hash TEXT NOT NULL,"
                               " created_at TEXT NOT NULL)"),
                QStringLiteral("CREATE TABLE resumes ("
                               " id TEXT PRIMARY KEY,"
                               " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                               " title TEXT NOT NULL,"
                               " file_name TEXT NOT NULL,"
                               " is_active BOOLEAN NOT NULL DEFAULT FALSE,"
                               " content TEXT NOT NULL,"
                               " created_at TEXT NOT NULL)"),
                QStringLiteral("CREATE INDEX resumes_by_user ON resumes (user_id)"),
                QStringLiteral("CREATE TABLE documents ("
                               " id TEXT PRIMARY KEY,"
                               " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                               " title TEXT NOT NULL,"
                               " file_name TEXT NOT NULL,"
                               " category TEXT NOT NULL,"
                               " content TEXT NOT NULL,"
                               " created_at TEXT NOT NULL)"),
                QStringLiteral("CREATE INDEX documents_by_user ON documents (user_id)"),
                QStringLiteral("CREATE TABLE sessions ("
                               " id TEXT PRIMARY KEY,"
                               " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                               " title TEXT NOT NULL,"
                               " company_name TEXT NOT NULL,"
                               " role TEXT NOT NULL,"
                               " job_link TEXT NOT NULL,"
                               " job_description TEXT NOT NULL,"
                               " resume_id TEXT,"
                               " document_id TEXT,"
                               " status TEXT NOT NULL,"
                               " session_type TEXT NOT NULL,"
                               " language TEXT NOT NULL,"
                               " model TEXT NOT NULL,"
                               " ai_instructions TEXT NOT NULL,"
                               " auto_generate BOOLEAN NOT NULL,"
                               " save_transcript BOOLEAN NOT NULL,"
                               " duration_seconds BIGINT NOT NULL DEFAULT 0,"
                               " transcript TEXT NOT NULL DEFAULT '',"
                               " ai_suggestions TEXT NOT NULL DEFAULT '[]',"
                               " notes TEXT NOT NULL DEFAULT '',"
                               " notes_status TEXT NOT NULL DEFAULT '',"
                               " notes_error TEXT NOT NULL DEFAULT '',"
                               " created_at TEXT NOT NULL,"
                               " completed_at TEXT NOT NULL DEFAULT '')"),
                QStringLiteral("CREATE INDEX sessions_by_user ON sessions (user_id, created_at)"),
            } },
        { 2,
            {
                // Browser sign-ins of the portal pages. Only a hash of the cookie
                // is kept, so a copy of the database cannot be used to sign in.
                QStringLiteral("CREATE TABLE web_logins ("
                               " cookie_hash TEXT PRIMARY KEY,"
                               " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                               " csrf_token TEXT NOT NULL,"
                               " expires_at BIGINT NOT NULL)"),
                QStringLiteral("CREATE TABLE login_failures ("
                               " subject TEXT PRIMARY KEY,"
                               " failures INTEGER NOT NULL,"
                               " blocked_until BIGINT NOT NULL)"),
            } },
        { 3,
            {
                // Answers to requests that carried an Idempotency-Key, replayed
                // when a client retries the same request.
                QStringLiteral("CREATE TABLE idempotency_keys ("
                               " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                               " idem_key TEXT NOT NULL,"
                               " fingerprint TEXT NOT NULL,"
                               " status INTEGER NOT NULL,"
                               " content_type TEXT NOT NULL,"
                               " body TEXT NOT NULL,"
                               " created_at BIGINT NOT NULL,"
                               " PRIMARY KEY (user_id, idem_key))"),
            } },
        { 4,
            {
                // Failed sign-ins and account creations, one row each, so that
                // they are counted in a sliding window and a success forgets
                // only its own account's failures from its own address.
                QStringLiteral("CREATE TABLE sign_in_events ("
                               " kind TEXT NOT NULL,"
                               " account TEXT NOT NULL,"
                               " address TEXT NOT NULL,"
                               " device TEXT NOT NULL,"
                               " happened_at BIGINT NOT NULL)"),
                QStringLiteral(
                    "CREATE INDEX sign_in_events_by_account ON sign_in_events (account, happened_at)"),
                QStringLiteral(
                    "CREATE INDEX sign_in_events_by_address ON sign_in_events (address, happened_at)"),
                QStringLiteral("DROP TABLE login_failures"),
            } },
        { 5,
            {
                // Raised by "sign out everywhere": tokens carry the generation
                // they were issued under and older ones are refused.
                QStringLiteral("ALTER TABLE users ADD COLUMN token_generation BIGINT NOT NULL DEFAULT 0"),
            } },
        { 6,
            {
                // The user's own stories, told in practice or written by hand,
                // that live answers retell. score is NULL for a written one.
                QStringLiteral("CREATE TABLE stories ("
                               " id TEXT PRIMARY KEY,"
                               " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                               " title TEXT NOT NULL,"
                               " question TEXT NOT NULL,"
                               " answer TEXT NOT NULL,"
                               " situation TEXT NOT NULL,"
                               " task TEXT NOT NULL,"
                               " action TEXT NOT NULL,"
                               " result TEXT NOT NULL,"
                               " score DOUBLE PRECISION,"
                               " use_in_live BOOLEAN NOT NULL DEFAULT TRUE,"
                               " created_at TEXT NOT NULL,"
                               " updated_at TEXT NOT NULL)"),
                QStringLiteral("CREATE INDEX stories_by_user ON stories (user_id, created_at)"),
            },
            // SQLite: an FTS5 index kept in step by triggers. It holds its own
            // copy of the text, keyed by the story's id, so that nothing
            // depends on SQLite's implicit row numbers, which VACUUM may change.
            {
                QStringLiteral("CREATE VIRTUAL TABLE stories_fts USING fts5("
                               " story_id UNINDEXED, title, question, body,"
                               " tokenize = 'porter unicode61')"),
                QStringLiteral("CREATE TRIGGER stories_fts_insert AFTER INSERT ON stories BEGIN"
                               " INSERT INTO stories_fts (story_id, title, question, body) VALUES"
                               " (new.id, new.title, new.question, new.answer || ' ' || new.situation"
                               " || ' ' || new.task || ' ' || new.action || ' ' || new.result);"
                               " END"),
                QStringLiteral("CREATE TRIGGER stories_fts_delete AFTER DELETE ON stories BEGIN"
                               " DELETE FROM stories_fts WHERE story_id = old.id;"
                               " END"),
                QStringLiteral("CREATE TRIGGER stories_fts_update AFTER UPDATE ON stories BEGIN"
                               " DELETE FROM stories_fts WHERE story_id = old.id;"
                               " INSERT INTO stories_fts (story_id, title, question, body) VALUES"
                               " (new.id, new.title, new.question, new.answer || ' ' || new.situation"
                               " || ' ' || new.task || ' ' || new.action || ' ' || new.result);"
                               " END"),
            },
            // PostgreSQL: a stored tsvector, title weighted above the question
            // and the question above the text, with a GIN index.
            {
                QStringLiteral("ALTER TABLE stories ADD COLUMN search tsvector GENERATED ALWAYS AS ("
                               " setweight(to_tsvector('english'::regconfig, title), 'A')"
                               " || setweight(to_tsvector('english'::regconfig, question), 'B')"
                               " || setweight(to_tsvector('english'::regconfig, answer || ' ' || situation"
                               " || ' ' || task || ' ' || action || ' ' || result), 'C')) STORED"),
                QStringLiteral("CREATE INDEX stories_search ON stories USING GIN (search)"),
            } },
    };
    return steps;
}

} // namespace lumivale::server
