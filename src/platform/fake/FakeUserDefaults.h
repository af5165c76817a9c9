#pragma once

#include "platform/UserDefaults.h"

#include <QMap>

#include <optional>

namespace muralis {

// User defaults in memory; tests may seed values of any type.
class FakeUserDefaults final : public UserDefaults {
public:
    bool contains(const QString& key) const override { return m_values.contains(key); }
    QVariant value(const QString& key) const override { return m_values.value(key); }
    void setValue(const QString& key, const QVariant& value) override
    {
        ++writeCount;
        if (value.isValid())
            m_values.insert(key, value);
        else
            m_values.remove(key);
    }
    void remove(const QString& key) override { m_values.remove(key); }
    QStringList keys() const override { return m_values.keys(); }
    void setSaveFailedHandler(SaveFailed handler) override { m_saveFailed = std::move(handler); }
    std::optional<QString> keptAsideAtStart() const override { return keptAside; }

    // The values as they are now, as a file would hold them.
    QMap<QString, QVariant> snapshot() const { return m_values; }
    // Plays a write that failed; with `onDisk`, the values go back to what the file holds.
    void failSave(const FileProblem& problem, const std::optional<QMap<QString, QVariant>>& onDisk = std::nullopt)
    {
        if (onDisk)
            m_values = *onDisk;
        if (m_saveFailed)
            m_saveFailed(problem);
    }

    int writeCount = 0;
    // Plays a file that was kept aside at start.
    std::optional<QString> keptAside;

private:
    QMap<QString, QVariant> m_values;
    SaveFailed m_saveFailed;
};

} // namespace muralis
