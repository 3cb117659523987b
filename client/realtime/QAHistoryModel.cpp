/*
 * Serves the question history to views by role and changes stored entries in place. Each setter
 * checks its row first, so a caller may pass count() - 1 on an empty history: that is -1 and is
 * ignored.
 */
#include "client/realtime/QAHistoryModel.h"

namespace lumivale::realtime {

QVariant QAHistoryModel::data(const QModelIndex &index, int role) const
{
    const QAEntry *found = entryAt(index);
    if (!found)
        return {};
    const QAEntry &entry = *found;
    switch (role) {
    case IdRole:
        return entry.id;
    // A plain view that asks only for display text gets the question.
    case Qt::DisplayRole:
    case QuestionRole:
        return entry.question;
    case AnswerRole:
        return entry.answer;
    case TimestampRole:
        return entry.timestamp;
    case SourceTypeRole:
        return entry.sourceType;
    case LatencyRole:
        return entry.latency;
    default:
        return {};
    }
}

QHash<int, QByteArray> QAHistoryModel::roleNames() const
{
    return { { IdRole, "id" }, { QuestionRole, "question" }, { AnswerRole, "answer" },
        { TimestampRole, "timestamp" }, { SourceTypeRole, "sourceType" }, { LatencyRole, "latency" } };
}

void QAHistoryModel::setAnswer(int row, const QString &answer, bool failed)
{
    if (row < 0 || row >= m_entries.size())
        return;
    // Set before the comparison below, so the flag is updated even when the text stays the same.
    // No role exposes it, hence no signal for it alone.
    m_entries[row].failed = failed;
    if (m_entries[row].answer == answer)
        return;
    m_entries[row].answer = answer;
    const QModelIndex changed = index(row);
    // Naming the role lets views refresh only what depends on the answer.
    emit dataChanged(changed, changed, { AnswerRole });
}

void QAHistoryModel::setStories(int row, const QList<protocol::StoryRef> &stories)
{
    // No role shows them: the session reads them for the shown answer and the save.
    if (row >= 0 && row < m_entries.size())
        m_entries[row].stories = stories;
}

void QAHistoryModel::setLatency(int row, const QString &latency)
{
    // An unchanged latency returns here too, so views are not told needlessly.
    if (row < 0 || row >= m_entries.size() || m_entries[row].latency == latency)
        return;
    m_entries[row].latency = latency;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, { LatencyRole });
}

} // namespace lumivale::realtime
