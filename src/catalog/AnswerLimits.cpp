#include "catalog/AnswerLimits.h"

#include "core/SettingsManager.h"

#include <QStorageInfo>

#include <algorithm>

namespace muralis::AnswerLimits {

qint64 videoBytes(const QString& folder)
{
    const QStorageInfo storage(folder);
    if (!storage.isValid())
        return 0;
    return std::max<qint64>(0, storage.bytesAvailable() - VideoFreeSpaceMarginBytes);
}

QString sizeText(qint64 bytes)
{
    return SettingsManager::formatByteCount(bytes);
}

} // namespace muralis::AnswerLimits
