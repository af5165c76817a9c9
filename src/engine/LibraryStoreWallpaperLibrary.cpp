/*
 * Forwards each WallpaperLibrary query and command to the library store or the download queue.
 * Only downloadedItems and whenLoaded do work of their own: the first converts the store's
 * records, and the second defers work until the store has loaded.
 */
#include "engine/LibraryStoreWallpaperLibrary.h"

#include "catalog/DownloadQueue.h"
#include "catalog/LibraryStore.h"

#include <memory>

namespace muralis {

bool LibraryStoreWallpaperLibrary::isDownloaded(const WallpaperItem& item, const QString& resolution) const
{
    return m_store.isDownloaded(item, resolution);
}

bool LibraryStoreWallpaperLibrary::isDownloading(const QString& downloadId) const
{
    return m_downloads.isDownloading(downloadId);
}

QList<WallpaperLibrary::DownloadRecord> LibraryStoreWallpaperLibrary::downloadedItems() const
{
    QList<DownloadRecord> records;
    for (const DownloadedItem& d : m_store.downloadedItems())
        records.append({d.wallpaper.id, d.resolution, d.filePath, d.pixelSize.value_or(QSize())});
    return records;
}

void LibraryStoreWallpaperLibrary::downloadWallpaper(const WallpaperItem& item, const QString& resolution)
{
    m_downloads.downloadWallpaper(item, resolution);
}

void LibraryStoreWallpaperLibrary::cancelDownload(const QString& downloadId)
{
    m_downloads.cancelDownload(downloadId);
}

void LibraryStoreWallpaperLibrary::followDownloads(QObject* context, std::function<void(const DownloadOutcome&)> ended)
{
    // The connection ends when context is destroyed, and ended runs for every finished download
    // until then.
    QObject::connect(&m_downloads, &DownloadQueue::downloadFinished, context, std::move(ended));
}

bool LibraryStoreWallpaperLibrary::isLoaded() const
{
    return m_store.isLoaded();
}

void LibraryStoreWallpaperLibrary::whenLoaded(QObject* context, std::function<void()> work)
{
    // If the store is already loaded, work runs at once, synchronously, and no connection is made.
    if (m_store.isLoaded()) {
        work();
        return;
    }
    // The lambda captures the shared connection so it can disconnect itself on its first run, and
    // work runs only once even if loaded is emitted again.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&m_store, &LibraryStore::loaded, context, [connection, work = std::move(work)] {
        QObject::disconnect(*connection);
        work();
    });
}

QString LibraryStoreWallpaperLibrary::downloadsFolder() const
{
    return m_store.downloadsFolderPath();
}

} // namespace muralis
