#pragma once

#include "core/Result.h"

#include <QString>

#include <optional>

namespace lumivale {

// The interface's own persistent text values ("lumivale_device_id", ...),
// kept in a JSON file of their own, apart from the settings file.
//
// Every call reads the file afresh and every change is saved at once, so
// several instances in one process (the realtime engine's, the token
// storage's) never overwrite each other's keys with a stale copy.
class LocalStorage {
public:
    // Defaults to "local-storage.json" in the per-user data directory.
    explicit LocalStorage(QString filePath = defaultFilePath());

    static QString defaultFilePath();
    const QString &filePath() const { return m_filePath; }

    // The stored text, or nothing when the key is missing or not text.
    std::optional<QString> value(const QString &key) const;
    Status setValue(const QString &key, const QString &value);
    Status remove(const QString &key);

private:
    QString m_filePath;
};

} // namespace lumivale
