/*
 * Reads the portal's JSON leniently: a member of the wrong type or an empty text is mostly treated
 * as missing, and a default takes its place. Small readers such as idText() and text() apply that
 * rule, and the public functions build on them to filter sessions, fill in records and pick ids.
 * Nothing is kept between calls; the current time is passed in.
 */
#include "client/api/PortalRecords.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace lumivale::PortalRecords {

namespace {

// Ids arrive as text or as numbers, depending on the portal's database.
std::optional<QString> idText(const QJsonValue &value)
{
    // Text is returned as it stands and the number 42 becomes "42"; an empty text, null or a
    // boolean gives no id.
    if (value.isString() && !value.toString().isEmpty())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toInteger());
    return std::nullopt;
}

// Stricter than idText(): a number counts as missing here.
std::optional<QString> text(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

// A missing id becomes an explicit null, so the key is present in the record either way.
QVariant textOrNull(const QJsonObject &object, const QString &key)
{
    const std::optional<QString> value = idText(object.value(key));
    return value ? QVariant(*value) : QVariant::fromValue(nullptr);
}

bool hasVisibleText(const QJsonObject &object, const QString &key)
{
    const std::optional<QString> value = text(object, key);
    return value && !value->trimmed().isEmpty();
}

QString firstId(const QJsonArray &records, bool (*accept)(const QJsonObject &))
{
    // The search ends at the first accepted record, even when that one has no usable id; the
    // result is then empty.
    for (const QJsonValue &record : records) {
        if (accept(record.toObject()))
            return idText(record.toObject().value(QStringLiteral("id"))).value_or(QString());
    }
    return {};
}

} // namespace

bool isUsedSession(const QJsonObject &session)
{
    // One sign is enough. A duration sent as text does not count, nor does 0.
    const QJsonValue duration = session.value(QStringLiteral("duration_seconds"));
    return session.value(QStringLiteral("status")).toString() == QLatin1String("completed")
        || (duration.isDouble() && duration.toDouble() > 0)
        || hasVisibleText(session, QStringLiteral("transcript"))
        || hasVisibleText(session, QStringLiteral("transcript_snippet"));
}

QVariantMap sessionWithDefaults(const QJsonObject &session, const QDateTime &now)
{
    const auto field = [&](const char *key) { return text(session, QString::fromLatin1(key)); };
    const QJsonValue duration = session.value(QStringLiteral("duration_seconds"));

    // The copy of all members comes first, so that the lines below overwrite raw values with
    // checked ones.
    QVariantMap record = session.toVariantMap();
    // Title and company name fill in for each other, and both read the session, not the
    // half-filled record: with only the title "Mock", both become "Mock"; with neither, each gets
    // its own default.
    record[QStringLiteral("title")]
        = field("title").value_or(field("company_name").value_or(QStringLiteral("Interview Session")));
    record[QStringLiteral("company_name")]
        = field("company_name").value_or(field("title").value_or(QStringLiteral("Company")));
    record[QStringLiteral("job_description")]
        = field("job_description").value_or(field("transcript_snippet").value_or(QString()));
    record[QStringLiteral("role")] = field("role").value_or(QString());
    record[QStringLiteral("resume_id")] = textOrNull(session, QStringLiteral("resume_id"));
    record[QStringLiteral("document_id")] = textOrNull(session, QStringLiteral("document_id"));
    record[QStringLiteral("status")] = field("status").value_or(QStringLiteral("not_started"));
    record[QStringLiteral("mode")] = field("mode").value_or(QStringLiteral("Interview"));
    record[QStringLiteral("duration_seconds")] = duration.isDouble() ? duration.toDouble() : 0.0;
    // Saving is on unless the portal sends an explicit false; a missing member or null is not
    // equal to false.
    record[QStringLiteral("save_transcript")]
        = session.value(QStringLiteral("save_transcript")) != QJsonValue(false);
    record[QStringLiteral("created_at")]
        = field("created_at").value_or(now.toUTC().toString(Qt::ISODateWithMs));
    if (const std::optional<QString> id = idText(session.value(QStringLiteral("id"))))
        record[QStringLiteral("id")] = *id;
    return record;
}

QVariantList listableSessions(const QJsonArray &sessions, const QDateTime &now)
{
    QVariantList listed;
    for (const QJsonValue &value : sessions) {
        const QJsonObject session = value.toObject();
        if (!isUsedSession(session))
            listed.append(sessionWithDefaults(session, now));
    }
    return listed;
}

QString preselectedResumeId(const QJsonArray &resumes)
{
    // When the first active resume has no usable id, the first of the list is tried instead.
    const QString active = firstId(resumes, [](const QJsonObject &resume) {
        return resume.value(QStringLiteral("is_active")) == QJsonValue(true);
    });
    return active.isEmpty() ? firstId(resumes, [](const QJsonObject &) { return true; }) : active;
}

QString preselectedDocumentId(const QJsonArray &documents)
{
    return firstId(documents, [](const QJsonObject &) { return true; });
}

std::optional<QString> createdSessionId(const QJsonObject &body)
{
    // An empty session_id does not end the search: with "session_id" empty and "id" 7 the result
    // is "7".
    if (std::optional<QString> id = idText(body.value(QStringLiteral("session_id"))))
        return id;
    return idText(body.value(QStringLiteral("id")));
}

QVariantMap practiceEvaluation(const QJsonObject &body)
{
    QVariantMap evaluation {
        { QStringLiteral("star_breakdown"),
            body.value(QStringLiteral("star_breakdown")).toObject().toVariantMap() },
        { QStringLiteral("feedback"), body.value(QStringLiteral("feedback")).toString() },
    };
    const QJsonValue score = body.value(QStringLiteral("score"));
    if (score.isDouble())
        evaluation.insert(QStringLiteral("score"), score.toDouble());
    return evaluation;
}

int completionDurationSeconds(qint64 elapsedMs)
{
    // 400 ms rounds to 0 and is raised to 1; 1500 ms rounds up to 2.
    return std::max(1, int(std::llround(double(elapsedMs) / 1000.0)));
}

} // namespace lumivale::PortalRecords
