/*
 * Sorts the file at a path into one of four states, and maps each state to its message key and to
 * whether the delete and download-again actions are offered. `check` tests its cases in a fixed
 * order, so the first that matches wins.
 */
#include "screens/library/DownloadedFileStatus.h"

#include <QFileInfo>

namespace muralis::DownloadedFileStatuses {

DownloadedFileStatus check(const QString& path)
{
    const QFileInfo file(path);
    // An empty path, or a path with neither a file nor a link behind it, is missing.
    // `QFileInfo::exists` follows links, so a broken link is not caught here.
    if (path.isEmpty() || (!file.exists() && !file.isSymLink()))
        return DownloadedFileStatus::missing;
    // A link whose target is gone gets here because `isSymLink` still holds while `exists` does
    // not.
    if (!file.exists() || !file.isFile() || !file.isReadable())
        return DownloadedFileStatus::unreadable; // a dangling link, a folder, no permission
    // Only a readable regular file reaches the size test.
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
    }
    // Reached only by a value outside the four enumerators.
    return {};
}

bool offersActions(DownloadedFileStatus status)
{
    // Every status but ready offers the actions.
    return status != DownloadedFileStatus::ready;
}

} // namespace muralis::DownloadedFileStatuses
