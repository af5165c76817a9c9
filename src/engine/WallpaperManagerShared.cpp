// The production wiring of the wallpaper engine's request service.
#include "engine/WallpaperManager.h"

#include "catalog/DataManager.h"
#include "core/SharedInstance.h"

namespace muralis {

WallpaperManager::Library WallpaperManager::libraryFor(DataManager& data)
{
    Library library;
    library.isDownloaded
        = [&data](const WallpaperItem& item, const QString& key) { return data.isDownloaded(item, key); };
    library.isDownloading = [&data](const QString& id) { return data.isDownloading(id); };
    library.downloadedItems = [&data] {
        QList<DownloadRecord> records;
        for (const DownloadedItem& d : data.downloadedItems())
            records.append({d.wallpaper.id, d.resolution, d.filePath});
        return records;
    };
    library.downloadWallpaper
        = [&data](const WallpaperItem& item, const QString& key) { data.downloadWallpaper(item, key); };
    library.followDownloads = [&data](QObject* context, std::function<void(const DownloadOutcome&)> ended) {
        QObject::connect(&data, &DataManager::downloadFinished, context, std::move(ended));
    };
    library.cancelDownload = [&data](const QString& downloadId) { data.cancelDownload(downloadId); };
    library.isLoaded = [&data] { return data.isLoaded(); };
    library.whenLoaded = [&data](QObject* context, std::function<void()> work) {
        if (data.isLoaded()) {
            work();
            return;
        }
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(&data, &DataManager::loaded, context, [connection, work] {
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
