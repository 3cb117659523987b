#include "client/storage/KeychainSecretStore.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

#include <memory>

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

bool KeychainSecretStore::runToCompletion(QKeychain::Job *job) const
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(m_key);

    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(m_timeout, &loop, &QEventLoop::quit);
    job->start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished)
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
    return finished;
}

Result<QString> KeychainSecretStore::read()
{
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(m_service);
    if (!runToCompletion(job.get())) {
        job.release();
        return Result<QString>::failure(timeoutText());
    }
    if (job->error() == QKeychain::EntryNotFound)
        return QString();
    if (job->error() != QKeychain::NoError)
        return Result<QString>::failure(job->errorString());
    return job->textData();
}

Status KeychainSecretStore::write(const QString &secret)
{
    auto job = std::make_unique<QKeychain::WritePasswordJob>(m_service);
    job->setTextData(secret);
    if (!runToCompletion(job.get())) {
        job.release();
        return Status::failure(timeoutText());
    }
    if (job->error() != QKeychain::NoError)
        return Status::failure(job->errorString());
    return {};
}

Status KeychainSecretStore::remove()
{
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(m_service);
    if (!runToCompletion(job.get())) {
        job.release();
        return Status::failure(timeoutText());
    }
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        return Status::failure(job->errorString());
    return {};
}

} // namespace lumivale
