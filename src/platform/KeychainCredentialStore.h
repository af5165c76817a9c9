#pragma once

#include "platform/CredentialStore.h"

namespace muralis {

// Credentials in the Secret Service / KWallet through QtKeychain, under the
// service name "muralis".
class KeychainCredentialStore final : public CredentialStore {
public:
    explicit KeychainCredentialStore(QString service = QStringLiteral("muralis"));
    void read(const QString& key, ReadCallback callback) override;
    void write(const QString& key, const QString& value, WriteCallback callback) override;
    void remove(const QString& key, WriteCallback callback) override;

private:
    QString m_service;
};

} // namespace muralis
