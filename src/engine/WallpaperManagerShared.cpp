// The production wiring of the wallpaper engine's request service.
#include "engine/WallpaperManager.h"

#include "catalog/DownloadQueue.h"
#include "catalog/LibraryStore.h"
#include "core/SharedInstance.h"

namespace muralis {

WallpaperManager::Library WallpaperManager::libraryFor(LibraryStore& store, DownloadQueue& downloads)
{
    Library library;
    library.isDownloaded
        = [&store](const WallpaperItem& item, const QString& key) { return store.isDownloaded(item, key); };
    library.isDownloading = [&downloads](const QString& id) { return downloads.isDownloading(id); };
    library.downloadedItems = [&store] {
        QList<DownloadRecord> records;
        for (const DownloadedItem& d : store.downloadedItems())
            records.append({d.wallpaper.id, d.resolution, d.filePath});
        return records;
    };
    library.downloadWallpaper
        = [&downloads](const WallpaperItem& item, const QString& key) { downloads.downloadWallpaper(item, key); };
    library.followDownloads = [&downloads](QObject* context, std::function<void(const DownloadOutcome&)> ended) {
        QObject::connect(&downloads, &DownloadQueue::downloadFinished, context, std::move(ended));
    };
    library.cancelDownload = [&downloads](const QString& downloadId) { downloads.cancelDownload(downloadId); };
    library.isLoaded = [&store] { return store.isLoaded(); };
    library.whenLoaded = [&store](QObject* context, std::function<void()> work) {
        if (store.isLoaded()) {
            work();
            return;
        }
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(&store, &LibraryStore::loaded, context, [connection, work] {
            QObject::disconnect(*connection);
            work();
        });
    };
    return library;
}

WallpaperManager& WallpaperManager::shared()
{
    return SharedInstance<WallpaperManager>::get("WallpaperManager");
}

} // namespace muralis
