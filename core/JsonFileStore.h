#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include "core/Result.h"

namespace lumivale {

// A small persisted key-value store: one JSON object in one file.
// Changes stay in memory until save(), which replaces the file atomically
// (temporary file + rename), so a crash never leaves half a file behind.
// A file that cannot be read or parsed is moved aside (".corrupt-<time>")
// before anything new is written over it, and the store starts empty.
class JsonFileStore {
public:
    explicit JsonFileStore(QString filePath);

    const QString &filePath() const { return m_path; }
    // Empty when the file loaded (or did not exist); otherwise what went wrong.
    const QString &loadError() const { return m_loadError; }

    QJsonValue get(const QString &key) const;
    bool contains(const QString &key) const { return m_data.contains(key); }
    void set(const QString &key, const QJsonValue &value);
    void remove(const QString &key);
    Status save();
    // Re-reads the file, dropping unsaved changes.
    void reload();

private:
    QString m_path;
    QJsonObject m_data;
    QString m_loadError;
    bool m_unusableFileToMoveAside = false;
};

} // namespace lumivale
