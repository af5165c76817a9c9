#include "screens/library/DownloadedFileStatus.h"

#include "platform/CloudFiles.h"

#include <QFileInfo>

namespace muralis::DownloadedFileStatuses {

DownloadedFileStatus check(const QString& path, const CloudFiles& cloud)
{
    const QFileInfo file(path);
    if (path.isEmpty() || (!file.exists() && !file.isSymLink())) {
        // A cloud provider's placeholder has no data here yet.
        const std::optional<bool> cloudItem = path.isEmpty() ? std::nullopt : cloud.isCloudItem(path);
        return cloudItem.value_or(false) ? DownloadedFileStatus::inCloud : DownloadedFileStatus::missing;
    }
    if (!file.exists() || !file.isFile() || !file.isReadable())
        return DownloadedFileStatus::unreadable; // a dangling link, a folder, no permission
    if (file.size() == 0)
        return DownloadedFileStatus::empty;
    return DownloadedFileStatus::ready;
}

QString messageKey(DownloadedFileStatus status)
{
    switch (status) {
    case DownloadedFileStatus::ready:
        return {};
    case DownloadedFileStatus::missing:
        return QStringLiteral("file_not_found");
    case DownloadedFileStatus::unreadable:
        return QStringLiteral("file_not_readable");
    case DownloadedFileStatus::empty:
        return QStringLiteral("file_corrupted_empty");
    case DownloadedFileStatus::inCloud:
        return QStringLiteral("icloud_download_pending");
    }
    return {};
}

bool offersActions(DownloadedFileStatus status)
{
    return status != DownloadedFileStatus::ready && status != DownloadedFileStatus::inCloud;
}

} // namespace muralis::DownloadedFileStatuses
