#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

namespace lumivale {

// One save of a finished session that has not been confirmed by the portal.
struct OutboxEntry {
    // Also the request's idempotency key: a save sent twice is one record.
    QString id;
    QByteArray method;
    QUrl url;
    QByteArray body;
    // Which screen ended the session: decides the log lines of a failure.
    QString origin;
    // Whose it is: SessionOutbox::accountOf() the token it was made with. It
    // is sent with that token only. Empty in entries of earlier versions.
    QString account;
    QDateTime created;
};

// The saves of finished sessions, kept on disk until the portal confirms
// them, so that a portal that is down (or a process that dies) at the end of
// a session loses nothing. One file per entry, written atomically and
// readable by this user only: it holds the transcript, never the token (only
// a one-way fingerprint of it, to tell whose entry it is).
class SessionOutbox {
public:
    explicit SessionOutbox(QString directory);

    static QString newId();
    // A fingerprint of a bearer token from which the token cannot be had back.
    static QString accountOf(const QString &token);

    Status add(const OutboxEntry &entry);
    // Oldest first.
    QList<OutboxEntry> entries() const;
    Status remove(const QString &id);

private:
    QString filePathFor(const QString &id) const;

    QString m_directory;
};

} // namespace lumivale
