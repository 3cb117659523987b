/*
 * Runs each keyring operation as a QtKeychain job that races a timer. The three public calls
 * differ only in the job they create and in how they translate its error; run() configures the
 * job, starts it and lets the first of answer and time-out through. Jobs are not owned by the
 * store and may outlive it, so they share a flag with it that the destructor clears.
 */
#include "client/storage/KeychainSecretStore.h"

#include <qt6keychain/keychain.h>

#include <QTimer>

#include <memory>
#include <utility>

namespace lumivale {

namespace {

QString timeoutText()
{
    return QStringLiteral("the keyring did not answer in time");
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service, QString key, std::chrono::milliseconds timeout)
    : m_service(std::move(service))
    , m_key(std::move(key))
    , m_timeout(timeout)
{
}

// Jobs still under way hold their own reference to the flag, so they can read it after the store
// is gone and drop their answer.
KeychainSecretStore::~KeychainSecretStore()
{
    *m_alive = false;
}

void KeychainSecretStore::run(QKeychain::Job *job, std::function<void(QKeychain::Job *)> finished) const
{
    job->setAutoDelete(true);
    // Without a keyring the job must fail rather than keep the secret unencrypted;
    // AuthTokenStorage turns to its user file on that failure.
    job->setInsecureFallback(false);
    job->setKey(m_key);
    // Shared by both copies of `once`, the job's and the timer's, so whichever fires second finds
    // it already true.
    auto answered = std::make_shared<bool>(false);
    auto once = [answered, alive = m_alive, finished = std::move(finished)](QKeychain::Job *finishedJob) {
        if (std::exchange(*answered, true) || !*alive)
            return;
        finished(finishedJob);
    };
    QObject::connect(job, &QKeychain::Job::finished, job, once);
    // The timer belongs to the job: a job that never finishes keeps it, one
    // that finishes takes it along.
    QTimer::singleShot(m_timeout, job, [once] { once(nullptr); });
    job->start();
}

void KeychainSecretStore::read(ReadDone done)
{
    run(new QKeychain::ReadPasswordJob(m_service), [done = std::move(done)](QKeychain::Job *job) {
        if (!job)
            return done(Result<QString>::failure(timeoutText()));
        // A missing entry is a successful read of an empty text, which is how a SecretStore says
        // "none".
        if (job->error() == QKeychain::EntryNotFound)
            return done(QString());
        if (job->error() != QKeychain::NoError)
            return done(Result<QString>::failure(job->errorString()));
        // The cast holds because run() hands back the very job it was given.
        done(static_cast<QKeychain::ReadPasswordJob *>(job)->textData());
    });
}

void KeychainSecretStore::write(const QString &secret, Done done)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setTextData(secret);
    run(job, [done = std::move(done)](QKeychain::Job *finished) {
        if (!finished)
            return done(Status::failure(timeoutText()));
        if (finished->error() != QKeychain::NoError)
            return done(Status::failure(finished->errorString()));
        done({});
    });
}

void KeychainSecretStore::remove(Done done)
{
    run(new QKeychain::DeletePasswordJob(m_service), [done = std::move(done)](QKeychain::Job *job) {
        if (!job)
            return done(Status::failure(timeoutText()));
        // Nothing to delete counts as deleted; otherwise a sign-out with an empty keyring could
        // never be completed.
        if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
            return done(Status::failure(job->errorString()));
        done({});
    });
}

} // namespace lumivale
