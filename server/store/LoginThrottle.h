#pragma once

#include <QString>

#include <functional>

namespace lumivale::server {

class Database;

// Who is trying to sign in: the account (its normalized e-mail address), the
// client's address, and the browser's remembered device id for that account
// (empty when the browser has not signed in to it before).
struct SignInAttempt {
    QString account;
    QString address;
    QString device;
};

// Slows down password guessing. Failed sign-ins are counted over the last
// hour per account and per client address (which is allowed more, since many
// people may share one); once a subject has used its free attempts, each
// further attempt must wait 2^(failures-free) seconds after the last failure,
// at most 15 minutes. Old failures drop out of the window, so a trickle of
// guesses cannot keep an account locked for ever. A browser that signed in to
// the account before is judged by its own failures only, so strangers'
// guesses do not lock its owner out. Counts live in the database so that
// every server sees them.
class LoginThrottle {
public:
    using Clock = std::function<qint64()>; // seconds since 1970

    static constexpr int FreeAccountAttempts = 3;
    static constexpr int FreeAddressAttempts = 20;
    static constexpr qint64 MaxDelaySeconds = 15 * 60;
    static constexpr qint64 WindowSeconds = 60 * 60;

    explicit LoginThrottle(Database &db, int accountsPerAddressPerHour, Clock clock = {});

    // Seconds until this attempt may be made; 0 when it may be made now.
    qint64 waitSeconds(const SignInAttempt &attempt) const;
    void recordFailure(const SignInAttempt &attempt);
    // Forgets the failures of this account from this address (and device).
    void recordSuccess(const SignInAttempt &attempt);

    // Seconds until this address may create another account.
    qint64 creationWaitSeconds(const QString &address) const;
    void recordCreation(const QString &address);

    static qint64 delayAfter(int failures, int freeAttempts);

private:
    struct Count {
        int events = 0;
        qint64 earliest = 0;
        qint64 latest = 0;
    };
    Count count(
        const QString &kind, const QString &column, const QString &value, const QString &device = {}) const;
    qint64 waitAfter(const Count &failures, int freeAttempts) const;
    void record(const QString &kind, const SignInAttempt &attempt);
    qint64 now() const;

    Database &m_db;
    int m_accountsPerAddressPerHour;
    Clock m_clock;
};

} // namespace lumivale::server
