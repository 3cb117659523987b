/*
 * Stores each entry as one JSON file in m_directory, named after its id. add() writes or replaces
 * the file, entries() reads the directory anew at each call, and remove() deletes the file. No
 * list is held in memory, so the files are the whole state and outlast a restart. Order comes from
 * the file names, which newId() makes sortable.
 */
#include "client/api/SessionOutbox.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUuid>

namespace lumivale {

namespace {

const QString suffix = QStringLiteral(".json");

} // namespace

SessionOutbox::SessionOutbox(QString directory)
    : m_directory(std::move(directory))
{
}

QString SessionOutbox::newId()
{
    // Leading time and a counter keep file names in the order of creation.
    static int counter = 0;
    // Leading zeros give each number a fixed width, so that sorting by name sorts by number:
    // counter 12 becomes 000012. Ids made within one millisecond are ordered by the counter, and
    // the UUID keeps those of separate processes apart.
    return QStringLiteral("%1-%2-%3")
        .arg(QDateTime::currentMSecsSinceEpoch(), 13, 10, QLatin1Char('0'))
        .arg(++counter % 1000000, 6, 10, QLatin1Char('0'))
        .arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
}

QString SessionOutbox::accountOf(const QString &token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString SessionOutbox::filePathFor(const QString &id) const
{
    return m_directory + QLatin1Char('/') + id + suffix;
}

Status SessionOutbox::add(const OutboxEntry &entry)
{
    if (!QDir().mkpath(m_directory))
        return Status::failure(QStringLiteral("cannot create %1").arg(m_directory));
    QFile::setPermissions(
        m_directory, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // Method and body are stored as text, so they must be Latin-1 and UTF-8 to come back
    // unchanged.
    const QJsonObject json {
        { QStringLiteral("id"), entry.id },
        { QStringLiteral("method"), QString::fromLatin1(entry.method) },
        { QStringLiteral("url"), entry.url.toString(QUrl::FullyEncoded) },
        { QStringLiteral("body"), QString::fromUtf8(entry.body) },
        { QStringLiteral("origin"), entry.origin },
        { QStringLiteral("account"), entry.account },
        { QStringLiteral("created"), entry.created.toUTC().toString(Qt::ISODateWithMs) },
    };
    // QSaveFile writes to a temporary file that replaces the target only at commit(). On an
    // earlier return, a file already kept under this id stays as it was.
    QSaveFile file(filePathFor(entry.id));
    if (!file.open(QIODevice::WriteOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return Status::failure(file.errorString());
    const QByteArray bytes = QJsonDocument(json).toJson(QJsonDocument::Compact);
    if (file.write(bytes) != bytes.size() || !file.commit())
        return Status::failure(file.errorString());
    return {};
}

QList<OutboxEntry> SessionOutbox::entries() const
{
    QList<OutboxEntry> found;
    const QStringList names
        = QDir(m_directory).entryList({ QLatin1Char('*') + suffix }, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        QFile file(m_directory + QLatin1Char('/') + name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // A file that is not valid JSON yields an empty object, whose empty id keeps it out of the
        // list below.
        const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
        OutboxEntry entry { json.value(QStringLiteral("id")).toString(),
            json.value(QStringLiteral("method")).toString().toLatin1(),
            QUrl(json.value(QStringLiteral("url")).toString(), QUrl::StrictMode),
            json.value(QStringLiteral("body")).toString().toUtf8(),
            json.value(QStringLiteral("origin")).toString(), json.value(QStringLiteral("account")).toString(),
            QDateTime::fromString(json.value(QStringLiteral("created")).toString(), Qt::ISODateWithMs) };
        // Entries of earlier versions tell their age by their file alone.
        if (!entry.created.isValid())
            entry.created = QFileInfo(file).lastModified();
        if (!entry.id.isEmpty() && entry.url.isValid() && !entry.method.isEmpty())
            found.append(entry);
    }
    return found;
}

Status SessionOutbox::remove(const QString &id)
{
    // A file that is already gone counts as removed, so removing twice succeeds.
    QFile file(filePathFor(id));
    if (file.exists() && !file.remove())
        return Status::failure(file.errorString());
    return {};
}

} // namespace lumivale
