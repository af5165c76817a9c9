#include "platform/LocalCloudFiles.h"

#include <QFileInfo>

namespace muralis {

CloudFiles& CloudFiles::shared()
{
    static LocalCloudFiles instance;
    return instance;
}

std::optional<bool> LocalCloudFiles::isCloudItem(const QString& path) const
{
    const QFileInfo file(path);
    if (path.isEmpty() || (!file.exists() && !file.isSymLink()))
        return std::nullopt;
    return false;
}

std::optional<QString> LocalCloudFiles::startDownloading(const QString&)
{
    return QStringLiteral("No cloud service keeps this file.");
}

} // namespace muralis
