/*
 * Typed reads that return the fallback when the key is absent or holds another type; no conversion
 * is attempted.
 */
#include "platform/UserDefaults.h"

namespace muralis {

QString UserDefaults::string(const QString& key, const QString& fallback) const
{
    const QVariant v = value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : fallback;
}

bool UserDefaults::boolean(const QString& key, bool fallback) const
{
    const QVariant v = value(key);
    return v.typeId() == QMetaType::Bool ? v.toBool() : fallback;
}

} // namespace muralis
