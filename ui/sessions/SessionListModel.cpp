/*
 * Serves a flat list of session maps to a QML view, one row per map. The rows arrive whole through
 * setSessions(), already filtered and sorted. data() reads the map afresh for each role and leaves
 * the formatting to SessionCards, so no derived text is stored that could go stale.
 */
#include "ui/sessions/SessionListModel.h"

#include "ui/sessions/SessionCards.h"

namespace lumivale {

int SessionListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows in a flat list have no children.
    return parent.isValid() ? 0 : int(m_sessions.size());
}

QVariant SessionListModel::data(const QModelIndex &index, int role) const
{
    // Also rejects rows past the end, which keeps at() below within range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const QVariantMap session = m_sessions.at(index.row()).toMap();
    const auto text = [&](const char *key) { return session.value(QString::fromLatin1(key)).toString(); };
    const auto isSet = [&](const char *key) {
        const QVariant value = session.value(QString::fromLatin1(key));
        // A missing key, a null and an empty string all count as unset; a number 0 counts as set,
        // since its text is "0".
        return !value.isNull() && !value.toString().isEmpty();
    };
    switch (role) {
    case SessionIdRole:
        return text("id");
    case RecordRole:
        return session;
    case CompanyNameRole:
        return text("company_name").isEmpty() ? text("title") : text("company_name");
    case RoleRole:
        return text("role");
    case JobDescriptionRole:
        return text("job_description").isEmpty() ? QStringLiteral("Interview preparation dossier")
                                                 : text("job_description");
    case DateTextRole:
        return SessionCards::dateText(text("created_at"));
    // Takes the company alone, so a card headed by its title for want of a company shows "CO".
    case BadgeRole:
        return SessionCards::badgeText(text("company_name"));
    case IsMockRole:
        return SessionCards::isMock(text("mode"));
    case HasResumeRole:
        return isSet("resume_id");
    case HasDocumentRole:
        return isSet("document_id");
    case SaveTranscriptRole:
        return session.value(QStringLiteral("save_transcript")).toBool();
    case UsageTextRole:
        return SessionCards::usageText(session.value(QStringLiteral("duration_seconds")).toDouble());
    default:
        return {};
    }
}

QHash<int, QByteArray> SessionListModel::roleNames() const
{
    return {
        { SessionIdRole, "sessionId" },
        { RecordRole, "record" },
        { CompanyNameRole, "companyName" },
        { RoleRole, "role" },
        { JobDescriptionRole, "jobDescription" },
        { DateTextRole, "dateText" },
        { BadgeRole, "badge" },
        { IsMockRole, "isMock" },
        { HasResumeRole, "hasResume" },
        { HasDocumentRole, "hasDocument" },
        { SaveTranscriptRole, "saveTranscript" },
        { UsageTextRole, "usageText" },
    };
}

void SessionListModel::setSessions(const QVariantList &sessions)
{
    // Compares the maps by value and in order, so a new sort order of the same sessions still
    // resets the model.
    if (sessions == m_sessions)
        return;
    const bool countChanges = sessions.size() != m_sessions.size();
    beginResetModel();
    m_sessions = sessions;
    endResetModel();
    // Comes after the reset, because SessionListState reads rowCount() in its handler and must see
    // the new number.
    if (countChanges)
        emit countChanged();
}

} // namespace lumivale
