// The size of the cache and its clearing, for the settings page.
#include "catalog/CacheManager.h"

#include "catalog/DownloadTransfer.h"
#include "platform/LogCategories.h"
#include "platform/QuotedFileName.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace muralis {

namespace {

// The regular files inside `folder` and its subfolders, never reached through a link.
QFileInfoList regularFilesIn(const QString& folder)
{
    // An empty path, a path that is not a folder and a folder reached through a link all yield an
    // empty list, so a cache folder that is itself a link is never walked.
    QFileInfoList files;
    const QFileInfo root(folder);
    if (folder.isEmpty() || !root.isDir() || root.isSymLink())
        return files;
    QDirIterator entries(folder, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo entry = entries.fileInfo();
        // A link to a file also reports isFile(), so the isSymLink() test is what keeps sizing and
        // removal to the files that really live in the tree.
        if (entry.isFile() && !entry.isSymLink())
            files << entry;
    }
    return files;
}

} // namespace

QStringList CacheManager::clearableFolders() const
{
    // The two cache folders; an unset one is an empty string, which regularFilesIn turns into no
    // files.
    return {m_cacheDirectory, m_updateCacheDirectory};
}

qint64 CacheManager::folderBytes(const QStringList& folders)
{
    // Adds the sizes read while listing, so a file that changes or vanishes during the walk is
    // counted as it was when it was listed.
    qint64 total = 0;
    for (const QString& folder : folders)
        for (const QFileInfo& file : regularFilesIn(folder))
            total += file.size();
    return total;
}

qint64 CacheManager::clearFolders(const QStringList& folders, bool keepPartial)
{
    // Made here: this runs on a worker.
    const QRegularExpression partial(
        QRegularExpression::wildcardToRegularExpression(DownloadTransfer::partialFilePattern()));
    qint64 freed = 0;
    for (const QString& folder : folders) {
        for (const QFileInfo& file : regularFilesIn(folder)) {
            // The wildcard is matched against the bare file name, not the path.
            if (keepPartial && partial.match(file.fileName()).hasMatch())
                continue;
            // The size is read before removal, and only a removal that succeeds adds to the total,
            // so the result counts freed bytes only.
            const qint64 size = file.size();
            if (QFile::remove(file.absoluteFilePath()))
                freed += size;
            else
                qCWarning(lcLibrary).noquote() << "Cannot delete the cached file" << quotedFileName(file.fileName());
        }
    }
    return freed;
}

void CacheManager::measureCache(QObject* context, std::function<void(qint64)> done)
{
    // The folder list is copied into the task on the calling thread, so the worker reads no member
    // of the manager.
    m_scheduler.runInBackground(
        context, [folders = clearableFolders()] { return folderBytes(folders); }, std::move(done));
}

void CacheManager::clearCache(QObject* context, std::function<void(qint64)> done)
{
    // What memory holds would otherwise show again what the disk no longer has.
    releaseMemory();
    // While any preview download is running, files matching the partial pattern are kept so a
    // download still writing is not cut off.
    const bool keepPartial = !m_previewTransfers.isEmpty();
    qCInfo(lcLibrary).noquote() << "Clearing the cache";
    m_scheduler.runInBackground(
        context, [folders = clearableFolders(), keepPartial] { return clearFolders(folders, keepPartial); },
        std::move(done));
}

} // namespace muralis
