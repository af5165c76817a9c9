#pragma once

#include "platform/CredentialStore.h"

#include <QMap>

namespace muralis {

// Credentials in memory. Answers come at once; `unavailable` makes every call fail
// as a desktop without a keyring would.
class FakeCredentialStore final : public CredentialStore {
public:
    void read(const QString& key, ReadCallback callback) override
    {
        ++reads;
        if (unavailable)
            return callback(std::nullopt, QStringLiteral("No keyring available"));
        if (!values.contains(key))
            return callback(std::nullopt, std::nullopt);
        callback(values.value(key), std::nullopt);
    }
    void write(const QString& key, const QString& value, WriteCallback callback) override
    {
        ++writes;
        if (unavailable)
            return callback(QStringLiteral("No keyring available"));
        values.insert(key, value);
        callback(std::nullopt);
    }
    void remove(const QString& key, WriteCallback callback) override
    {
        if (unavailable)
            return callback(QStringLiteral("No keyring available"));
        values.remove(key);
        callback(std::nullopt);
    }

    QMap<QString, QString> values;
    bool unavailable = false;
    int reads = 0; // calls made, answered or not
    int writes = 0;
};

} // namespace muralis
