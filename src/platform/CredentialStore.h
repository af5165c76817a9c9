#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace muralis {

// The secure credential store (the desktop's keyring). Answers arrive on the main
// thread, once per call.
class CredentialStore {
public:
    // value: the secret, or empty optional when none is stored; error: set when the
    // keyring could not be asked.
    using ReadCallback = std::function<void(std::optional<QString> value, std::optional<QString> error)>;
    using WriteCallback = std::function<void(std::optional<QString> error)>;

    virtual ~CredentialStore() = default;

    virtual void read(const QString& key, ReadCallback callback) = 0;
    virtual void write(const QString& key, const QString& value, WriteCallback callback) = 0;
    virtual void remove(const QString& key, WriteCallback callback) = 0;
};

} // namespace muralis
