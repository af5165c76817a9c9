#pragma once

#include "platform/FileProblem.h"

#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace muralis {

// The typed preference store. A value reads back with the type it was written
// with: text (QString), whole number (qint64), number (double), Boolean, date
// (QDateTime) or list of texts (QStringList).
class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    virtual bool contains(const QString& key) const = 0;
    // An invalid QVariant when the key is absent.
    virtual QVariant value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
    virtual QStringList keys() const = 0;

    // Told on the thread that made the store, once per write that failed; the file
    // then keeps what it held before, and so do the values in memory, unless newer
    // changes are already on their way to the file.
    using SaveFailed = std::function<void(const FileProblem& problem)>;
    virtual void setSaveFailedHandler(SaveFailed handler) = 0;

    // Where the file found at start was kept aside, when it could not be used as
    // preferences (damaged, too large, or not a regular file): the values start
    // empty, and the person is told. Nothing when the file was read, or absent.
    virtual std::optional<QString> keptAsideAtStart() const { return std::nullopt; }

    QString string(const QString& key, const QString& fallback = {}) const;
    bool boolean(const QString& key, bool fallback = false) const;
};

} // namespace muralis
