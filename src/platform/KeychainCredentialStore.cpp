/*
 * Adapts the callback-based credential store to QtKeychain's jobs: each call creates one job for
 * the service name given at construction, starts it and answers through the callback when the job
 * finishes. Jobs delete themselves after finishing, and each callback is moved into its finished
 * handler, so this object keeps nothing between calls.
 */
#include "platform/KeychainCredentialStore.h"

#include <qt6keychain/keychain.h>

#include <QDebug>

namespace muralis {

KeychainCredentialStore::KeychainCredentialStore(QString service) : m_service(std::move(service))
{}

void KeychainCredentialStore::read(const QString& key, ReadCallback callback)
{
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setAutoDelete(true);
    job->setKey(key);
    // A missing entry is no error: it reads as no value and no message, so callers can tell an
    // absent credential from a failed read.
    QObject::connect(job, &QKeychain::Job::finished, job, [callback = std::move(callback)](QKeychain::Job* j) {
        auto* readJob = static_cast<QKeychain::ReadPasswordJob*>(j);
        if (j->error() == QKeychain::NoError) {
            callback(readJob->textData(), std::nullopt);
        } else if (j->error() == QKeychain::EntryNotFound) {
            callback(std::nullopt, std::nullopt);
        } else {
            callback(std::nullopt, j->errorString());
        }
    });
    // The callback runs later, from the job's finished signal, not inside read().
    job->start();
}

void KeychainCredentialStore::write(const QString& key, const QString& value, WriteCallback callback)
{
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setAutoDelete(true);
    job->setKey(key);
    job->setTextData(value);
    QObject::connect(job, &QKeychain::Job::finished, job, [callback = std::move(callback)](QKeychain::Job* j) {
        if (j->error() == QKeychain::NoError)
            callback(std::nullopt);
        else
            callback(j->errorString());
    });
    job->start();
}

void KeychainCredentialStore::remove(const QString& key, WriteCallback callback)
{
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setAutoDelete(true);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, job, [callback = std::move(callback)](QKeychain::Job* j) {
        // Deleting an entry that is not there counts as success, so a remove can be repeated
        // safely for the caller's state.
        if (j->error() == QKeychain::NoError || j->error() == QKeychain::EntryNotFound)
            callback(std::nullopt);
        else
            callback(j->errorString());
    });
    job->start();
}

} // namespace muralis
