#pragma once

#include <QString>

#include <functional>

namespace lumivale::server {

class Database;

// Slows down password guessing. Failed sign-ins are counted per subject (an
// account's address, and separately the client's IP address, which is
// allowed more since many people may share one); once a subject has used its
// free attempts, each further attempt must wait 2^(failures-free) seconds, at
// most 15 minutes. A success clears the count. Counts live in the database so
// that every server sees them.
class LoginThrottle {
public:
    using Clock = std::function<qint64()>; // seconds since 1970

    static constexpr int FreeAccountAttempts = 3;
    static constexpr int FreeAddressAttempts = 20;
    static constexpr qint64 MaxDelaySeconds = 15 * 60;

    explicit LoginThrottle(Database &db, Clock clock = {});

    // Seconds until subject may try again; 0 when it may try now.
    qint64 waitSeconds(const QString &subject) const;
    void recordFailure(const QString &subject, int freeAttempts);
    void clear(const QString &subject);

    static qint64 delayAfter(int failures, int freeAttempts);

private:
    qint64 now() const;

    Database &m_db;
    Clock m_clock;
};

} // namespace lumivale::server
