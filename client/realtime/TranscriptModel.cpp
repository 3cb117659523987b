/*
 * Maps each transcript entry's fields to model roles, so that QML delegates can read them by name.
 */
#include "client/realtime/TranscriptModel.h"

namespace lumivale::realtime {

QVariant TranscriptModel::data(const QModelIndex &index, int role) const
{
    const TranscriptEntry *found = entryAt(index);
    if (!found)
        return {};
    const TranscriptEntry &entry = *found;
    switch (role) {
    case IdRole:
        return entry.id;
    // Shares the text, so a view that asks only for the display role still shows the line.
    case Qt::DisplayRole:
    case TextRole:
        return entry.text;
    case IsFinalRole:
        return entry.isFinal;
    case SpeakerRole:
        return entry.speaker;
    case TimestampRole:
        return entry.timestamp;
    default:
        return {};
    }
}

QHash<int, QByteArray> TranscriptModel::roleNames() const
{
    // These names are what QML delegates bind to, so renaming one breaks them.
    return { { IdRole, "id" }, { TextRole, "text" }, { IsFinalRole, "isFinal" }, { SpeakerRole, "speaker" },
        { TimestampRole, "timestamp" } };
}

} // namespace lumivale::realtime
