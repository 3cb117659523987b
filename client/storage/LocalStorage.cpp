/*
 * Keeps text values in a JSON file by building a short-lived JsonFileStore in each call, so no
 * state but the path lives between calls.
 */
#include "client/storage/LocalStorage.h"

#include "core/AppConfig.h"
#include "core/JsonFileStore.h"

namespace lumivale {

LocalStorage::LocalStorage(QString filePath)
    : m_filePath(std::move(filePath))
{
}

QString LocalStorage::defaultFilePath()
{
    return userDataDir() + QStringLiteral("/local-storage.json");
}

std::optional<QString> LocalStorage::value(const QString &key) const
{
    // A number or an object under the key is reported as missing, not converted to text.
    const QJsonValue stored = JsonFileStore(m_filePath).get(key);
    if (!stored.isString())
        return std::nullopt;
    return stored.toString();
}

Status LocalStorage::setValue(const QString &key, const QString &value)
{
    JsonFileStore store(m_filePath);
    store.set(key, value);
    return store.save();
}

Status LocalStorage::remove(const QString &key)
{
    JsonFileStore store(m_filePath);
    // Removing an absent key succeeds without writing the file.
    if (!store.contains(key))
        return {};
    store.remove(key);
    return store.save();
}

} // namespace lumivale
