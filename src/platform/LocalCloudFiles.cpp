/*
 * Stands in where no cloud provider exists: nothing is a cloud item, and no download can start.
 */
#include "platform/LocalCloudFiles.h"

#include <QFileInfo>

namespace muralis {

std::optional<bool> LocalCloudFiles::isCloudItem(const QString& path) const
{
    const QFileInfo file(path);
    // A dangling symlink still counts as present, so it gets false rather than no status.
    if (path.isEmpty() || (!file.exists() && !file.isSymLink()))
        return std::nullopt;
    return false;
}

std::optional<QString> LocalCloudFiles::startDownloading(const QString&)
{
    return QStringLiteral("No cloud service keeps this file.");
}

} // namespace muralis
