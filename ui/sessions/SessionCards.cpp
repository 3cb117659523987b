/*
 * Turns the raw fields of a session record into card text, filters and sorts the records, and
 * scales a pull gesture into a strip height. The functions keep no state: the same arguments give
 * the same result, apart from the local time zone used for dates. SessionListModel calls the text
 * helpers for each role, while SessionListState calls the filter and the pull arithmetic.
 */
#include "ui/sessions/SessionCards.h"

#include <QLocale>

#include <algorithm>

namespace lumivale::SessionCards {

namespace {

QDateTime parsedTime(const QString &text)
{
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    return time;
}

bool contains(const QVariantMap &session, const char *key, const QString &text)
{
    return session.value(QString::fromLatin1(key)).toString().contains(text, Qt::CaseInsensitive);
}

} // namespace

QString dateText(const QString &createdAt)
{
    const QDateTime time = parsedTime(createdAt);
    if (!time.isValid())
        return {};
    // Local time decides the day: "2026-10-02T23:30:00Z" reads "3 OCT 2026" one hour east of UTC.
    return QLocale(QLocale::English, QLocale::UnitedKingdom)
        .toString(time.toLocalTime().date(), QStringLiteral("d MMM yyyy"))
        .toUpper();
}

QString badgeText(const QString &companyName)
{
    return companyName.isEmpty() ? QStringLiteral("CO") : companyName.left(2).toUpper();
}

QString usageText(double durationSeconds)
{
    // Whole minutes, rounded down: 754 s gives "12m used", and 59 s gives "0m used".
    if (durationSeconds > 0)
        return QStringLiteral("%1m used").arg(qint64(durationSeconds / 60));
    return QStringLiteral("Ready to launch");
}

bool isMock(const QString &mode)
{
    return mode.toLower().contains(QStringLiteral("mock"));
}

QVariantList shownSessions(const QVariantList &sessions, const QString &search, bool newestFirst)
{
    const QString text = search.trimmed();
    QList<std::pair<QDateTime, QVariantMap>> shown;
    for (const QVariant &value : sessions) {
        const QVariantMap session = value.toMap();
        if (!text.isEmpty() && !contains(session, "company_name", text) && !contains(session, "title", text)
            && !contains(session, "job_description", text))
            continue;
        shown.append({ parsedTime(session.value(QStringLiteral("created_at")).toString()), session });
    }
    // Stable, so records with equal times keep their incoming order whichever way the list is
    // sorted.
    std::stable_sort(shown.begin(), shown.end(), [newestFirst](const auto &a, const auto &b) {
        return newestFirst ? a.first > b.first : a.first < b.first;
    });
    QVariantList result;
    for (const auto &entry : shown)
        result.append(entry.second);
    return result;
}

double pullDistance(double distance, Pointer pointer, bool listAtTop)
{
    const double slack = pointer == Pointer::Mouse ? 8 : 0;
    if (!listAtTop || distance <= slack)
        return 0;
    // Subtracting the slack makes a mouse pull grow from 0 without a jump: 100 px gives 0.45 * 92
    // = 41.4, against 45 by touch.
    return std::min(0.45 * (distance - slack), 65.0);
}

} // namespace lumivale::SessionCards
