#pragma once

#include "client/realtime/EntryListModel.h"
#include "protocol/RealtimeMessages.h"

#include <QString>
#include <QtQmlIntegration>

namespace lumivale::realtime {

struct QAEntry {
    QString id;
    QString question;
    QString answer;
    QString timestamp;
    QString sourceType;
    // The answer is the failure's text (the model did not answer), not an answer.
    bool failed = false;
    // How long the answer took to start, e.g. "heard 0.34 s · first word 0.41 s"; empty when unknown.
    QString latency {};
    // The user's own stories the service drew the answer from.
    QList<protocol::StoryRef> stories {};
};

// Every question of the session, oldest first, without a limit.
// Roles (each the QAEntry field of the same name):
//   id         text  entry id
//   question   text  the question, trimmed
//   answer     text  empty until the answer ends, then the answer or the failure text
//   timestamp  text  HH:MM when the question started
//   sourceType text  "Audio", "Screen" or "Chat", a blank, and the time stamp
//   latency    text  how long the answer took to start; empty until its first word
class QAHistoryModel : public EntryListModel<QAEntry> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by RealAudioSession")
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        QuestionRole,
        AnswerRole,
        TimestampRole,
        SourceTypeRole,
        LatencyRole
    };
    Q_ENUM(Role)

    using EntryListModel::EntryListModel;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setAnswer(int row, const QString &answer, bool failed = false);
    void setLatency(int row, const QString &latency);
    void setStories(int row, const QList<protocol::StoryRef> &stories);
};

} // namespace lumivale::realtime
