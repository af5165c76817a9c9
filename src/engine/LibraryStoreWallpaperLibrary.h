/*
 * Declares an adapter that implements WallpaperLibrary over references to a LibraryStore and a
 * DownloadQueue.
 */
#pragma once

#include "engine/WallpaperLibrary.h"

namespace muralis {

// Forward declarations are enough because the class holds only references.
class DownloadQueue;
class LibraryStore;

// The wallpaper engine's library made of the program's library store and its download queue.
class LibraryStoreWallpaperLibrary final : public WallpaperLibrary {
public:
    LibraryStoreWallpaperLibrary(LibraryStore& store, DownloadQueue& downloads) : m_store(store), m_downloads(downloads)
    {}

    bool isDownloaded(const WallpaperItem& item, const QString& resolution) const override;
    bool isDownloading(const QString& downloadId) const override;
    QList<DownloadRecord> downloadedItems() const override;
    void downloadWallpaper(const WallpaperItem& item, const QString& resolution) override;
    void cancelDownload(const QString& downloadId) override;
    void followDownloads(QObject* context, std::function<void(const DownloadOutcome&)> ended) override;
    bool isLoaded() const override;
    void whenLoaded(QObject* context, std::function<void()> work) override;
    QString downloadsFolder() const override;

private:
    // These are references, not owned objects, so the store and the queue must outlive this
    // object.
    LibraryStore& m_store;
    DownloadQueue& m_downloads;
};

} // namespace muralis
