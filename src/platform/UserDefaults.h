#pragma once

#include <QStringList>
#include <QVariant>

namespace muralis {

// The typed preference store. A value reads back with the type it was written
// with: text (QString), whole number (qint64), number (double), Boolean, date
// (QDateTime) or list of texts (QStringList).
class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    // The production store, kept in ~/.config/muralis/preferences.json.
    static UserDefaults& standard();

    virtual bool contains(const QString& key) const = 0;
    // An invalid QVariant when the key is absent.
    virtual QVariant value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
    virtual QStringList keys() const = 0;

    QString string(const QString& key, const QString& fallback = {}) const;
    bool boolean(const QString& key, bool fallback = false) const;
};

} // namespace muralis
