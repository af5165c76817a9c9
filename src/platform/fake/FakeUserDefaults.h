#pragma once

#include "platform/UserDefaults.h"

#include <QMap>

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

    // Plays a write that failed.
    void failSave(const FileProblem& problem)
    {
        if (m_saveFailed)
            m_saveFailed(problem);
    }

    int writeCount = 0;

private:
    QMap<QString, QVariant> m_values;
    SaveFailed m_saveFailed;
};

} // namespace muralis
