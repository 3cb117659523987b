#pragma once

#include <QAbstractListModel>
#include <QVariantList>

namespace lumivale {

// The session cards, in the order shown.
// Roles:
//   sessionId       the portal's id
//   record          the whole SessionRecord (a map), handed on when the session starts
//   companyName     company, else title (the card's heading)
//   role            the target role, possibly empty
//   jobDescription  the job description, or "Interview preparation dossier"
//   dateText        the creation date as "2 OCT 2026"
//   badge           the first two letters of the company, in capitals
//   isMock          a practice session
//   hasResume, hasDocument, saveTranscript   which chips the card carries
//   usageText       "12m used" or "Ready to launch"
class SessionListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role {
        SessionIdRole = Qt::UserRole + 1,
        RecordRole,
        CompanyNameRole,
        RoleRole,
        JobDescriptionRole,
        DateTextRole,
        BadgeRole,
        IsMockRole,
        HasResumeRole,
        HasDocumentRole,
        SaveTranscriptRole,
        UsageTextRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Changes nothing, and so redraws nothing, when the sessions are the ones shown.
    void setSessions(const QVariantList &sessions);

signals:
    void countChanged();

private:
    QVariantList m_sessions;
};

} // namespace lumivale
