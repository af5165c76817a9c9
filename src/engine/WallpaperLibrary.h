#pragma once

#include "catalog/DownloadOutcome.h"
#include "catalog/WallpaperItem.h"

#include <QList>
#include <QSize>
#include <QString>

#include <functional>

class QObject;

namespace muralis {

// What the wallpaper engine needs of the user's library of downloads: the files it
// holds, the downloads it runs, and word of each download's end. Main thread only.
class WallpaperLibrary {
public:
    // One downloaded file, as the engine looks it up.
    struct DownloadRecord {
        QString originalId; // the item's id
        QString resolution; // the resolution key
        QString filePath;
        QSize pixelSize; // the file's own size; invalid when unknown
    };

    virtual ~WallpaperLibrary() = default;

    // Whether a record holds the item at this resolution (whether its file is there or not).
    virtual bool isDownloaded(const WallpaperItem& item, const QString& resolution) const = 0;
    // Whether the download with this id ("<item id>_<resolution>") runs.
    virtual bool isDownloading(const QString& downloadId) const = 0;
    // The records, in the library's order.
    virtual QList<DownloadRecord> downloadedItems() const = 0;
    // Starts a download; its end comes through `followDownloads`.
    virtual void downloadWallpaper(const WallpaperItem& item, const QString& resolution) = 0;
    // Ends a running download and drops what it had received.
    virtual void cancelDownload(const QString& downloadId) = 0;
    // Calls `ended` at the end of every download, with its file on success, for as
    // long as `context` lives.
    virtual void followDownloads(QObject* context, std::function<void(const DownloadOutcome&)> ended) = 0;
    // Whether the records have been read since start; until then none are known.
    virtual bool isLoaded() const = 0;
    // Runs `work` once the records are read (at once when they are), unless `context` is gone by then.
    virtual void whenLoaded(QObject* context, std::function<void()> work) = 0;
    // The folder the downloads are kept in.
    virtual QString downloadsFolder() const = 0;

protected:
    WallpaperLibrary() = default;
    WallpaperLibrary(const WallpaperLibrary&) = default;
    WallpaperLibrary& operator=(const WallpaperLibrary&) = default;
};

} // namespace muralis
