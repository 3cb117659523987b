#pragma once

#include "client/realtime/EntryListModel.h"

#include <QString>
#include <QtQmlIntegration>

namespace lumivale::realtime {

struct TranscriptEntry {
    QString id;
    QString text;
    bool isFinal = true;
    QString speaker;
    QString timestamp;
};

// The final transcript lines, oldest first, without a limit.
// Roles (each the TranscriptEntry field of the same name):
//   id        text  entry id
//   text      text  the line, trimmed, never empty
//   isFinal   bool  always true
//   speaker   text  "You", "Interviewer" or the service's word
//   timestamp text  HH:MM when the line arrived
class TranscriptModel : public EntryListModel<TranscriptEntry> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by RealAudioSession")
public:
    enum Role { IdRole = Qt::UserRole + 1, TextRole, IsFinalRole, SpeakerRole, TimestampRole };
    Q_ENUM(Role)

    using EntryListModel::EntryListModel;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

} // namespace lumivale::realtime
