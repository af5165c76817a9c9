#pragma once

#include "platform/UserDefaults.h"

#include <QMap>
#include <QMutex>

namespace muralis {

// User defaults in one JSON file. Each entry keeps its type beside its value:
// {"AppLanguage": {"type": "text", "value": "fr"}}. Every change is written at once,
// atomically; setting a value the file already holds writes nothing. A file that
// cannot be read is kept aside as <name>.corrupt-<time>.
class JsonUserDefaults final : public UserDefaults {
public:
    explicit JsonUserDefaults(QString path);

    bool contains(const QString& key) const override;
    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    QStringList keys() const override;

    QString path() const { return m_path; }

private:
    void load();
    // Writes every value; after a failed write, the next change tries again.
    void save();
    void removeLocked(const QString& key);

    QString m_path;
    mutable QMutex m_mutex;
    QMap<QString, QVariant> m_values;
    bool m_unsaved = false; // the last write failed
};

} // namespace muralis
