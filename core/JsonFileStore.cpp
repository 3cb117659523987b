/*
 * Keeps a JSON object in memory, serves reads and edits from that copy, and writes the whole
 * object out on save. Loading reports trouble by state, not by a return value: the object stays
 * empty, an error text is kept and a flag tells the next save what to do first. A missing file
 * counts as a normal, empty start.
 */
#include "core/JsonFileStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

namespace lumivale {

JsonFileStore::JsonFileStore(QString filePath)
    : m_path(std::move(filePath))
{
    reload();
}

void JsonFileStore::reload()
{
    m_data = {};
    m_loadError.clear();
    m_unusableFileToMoveAside = false;

    QFile file(m_path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        m_loadError = QStringLiteral("cannot read %1: %2").arg(m_path, file.errorString());
        m_unusableFileToMoveAside = true;
        return;
    }
    QJsonParseError parseError {};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        // A file holding [1] parses without error but is an array, so its text ends in "wrong
        // top-level type".
        m_loadError
            = QStringLiteral("%1 is not a JSON object (%2)")
                  .arg(m_path,
                      parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                   : QStringLiteral("wrong top-level type"));
        m_unusableFileToMoveAside = true;
        return;
    }
    m_data = doc.object();
}

QJsonValue JsonFileStore::get(const QString &key) const
{
    return m_data.value(key);
}

void JsonFileStore::set(const QString &key, const QJsonValue &value)
{
    m_data.insert(key, value);
}

void JsonFileStore::remove(const QString &key)
{
    m_data.remove(key);
}

Status JsonFileStore::save()
{
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath()))
        return Status::failure(QStringLiteral("cannot create %1").arg(info.absolutePath()));

    // The flag drops as soon as the rename succeeds, so when a later step fails, a repeated save
    // does not look for a file that has already gone.
    if (m_unusableFileToMoveAside) {
        const QString aside
            = m_path + QStringLiteral(".corrupt-") + QString::number(QDateTime::currentMSecsSinceEpoch());
        if (!QFile::rename(m_path, aside))
            return Status::failure(QStringLiteral("cannot move the unreadable %1 aside").arg(m_path));
        m_unusableFileToMoveAside = false;
    }

    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::failure(file.errorString());
    // Applied to the temporary file, before commit() puts it at the path.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = QJsonDocument(m_data).toJson(QJsonDocument::Compact);
    // Returning without commit() discards the temporary file, so the previous file keeps its
    // content.
    if (file.write(bytes) != bytes.size())
        return Status::failure(file.errorString());
    if (!file.commit())
        return Status::failure(file.errorString());
    return {};
}

} // namespace lumivale
