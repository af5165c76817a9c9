/*
 * A WallpaperLibrary whose overrides cover download state, starting and cancelling downloads,
 * following how downloads end and waiting for the store to load.
 */
#pragma once

#include "engine/WallpaperLibrary.h"

namespace muralis {

class DataManager;

// The wallpaper engine's library: the program's store of downloads.
class DownloadStoreLibrary final : public WallpaperLibrary {
public:
    // Only a reference is stored, so the DataManager must outlive this library.
    explicit DownloadStoreLibrary(DataManager& store) : m_store(store) {}

    bool isDownloaded(const WallpaperItem& item, const QString& resolution) const override;
    bool isDownloading(const QString& downloadId) const override;
    QList<DownloadRecord> downloadedItems() const override;
    void downloadWallpaper(const WallpaperItem& item, const QString& resolution) override;
    void cancelDownload(const QString& downloadId) override;
    void followDownloads(QObject* context, std::function<void(const DownloadOutcome&)> ended) override;
    bool isLoaded() const override;
    void whenLoaded(QObject* context, std::function<void()> work) override;

private:
    DataManager& m_store;
};

} // namespace muralis
