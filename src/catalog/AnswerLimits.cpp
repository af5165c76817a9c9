/*
 * Derives the largest allowed video size from the free space on a folder's disk.
 */
#include "catalog/AnswerLimits.h"

#include <QStorageInfo>

#include <algorithm>

namespace muralis::AnswerLimits {

qint64 videoBytes(const QString& folder)
{
    const QStorageInfo storage(folder);
    if (!storage.isValid())
        return 0;
    const qint64 available = std::max<qint64>(0, storage.bytesAvailable());
    // With 300 MiB free, the margin is min(256, 150), which leaves 150 MiB.
    return available - std::min(VideoFreeSpaceMarginBytes, available / 2);
}

} // namespace muralis::AnswerLimits
