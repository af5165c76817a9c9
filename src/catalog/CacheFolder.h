#pragma once

#include "core/SettingsOptions.h"
#include "platform/Scheduler.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace muralis {

// The media cache's folder: "WallpaperCache" in the application's data folder, with
// "Thumbnails", "Videos" and "Data" inside. It measures and clears what the program
// keeps only to show things faster, and sweeps the files older than the cleanup
// frequency's age (a day, a week, a month, or never): at start, once a day while the
// program runs, and when asked (the frequency changed).
class CacheFolder final : public QObject {
    Q_OBJECT
public:
    static constexpr auto CacheFolderName = "WallpaperCache";
    static constexpr auto ThumbnailFolderName = "Thumbnails";
    static constexpr auto VideoFolderName = "Videos";
    static constexpr auto DataFolderName = "Data";
    static constexpr qint64 ExpiryAgeSeconds = 604'800; // 7 days: the weekly age
    static constexpr qint64 DayInSeconds = 86'400;
    static constexpr qint64 MonthInSeconds = 30 * DayInSeconds;
    // How often the sweep runs again while the program runs.
    static constexpr std::chrono::milliseconds SweepInterval{DayInSeconds * 1000};

    // The cleanup frequency setting, read at each sweep.
    using CleanupFrequency = std::function<CacheCleanupFrequency()>;
    // Whether a download into the cache is under way: its partial file stays when the
    // cache is cleared.
    using WritesUnderway = std::function<bool()>;

    // `dataFolder` is the folder that holds "WallpaperCache"; the four folders are
    // created and the sweep of old files starts at once.
    CacheFolder(const QString& dataFolder, Scheduler& scheduler, CleanupFrequency cleanupFrequency,
                WritesUnderway writesUnderway, QObject* parent = nullptr);
    ~CacheFolder() override;

    QString cacheDirectory() const { return m_cacheDirectory; }
    QString thumbnailCacheDirectory() const { return m_thumbnailCacheDirectory; }
    QString videoCacheDirectory() const { return m_videoCacheDirectory; }
    QString dataCacheDirectory() const { return m_dataCacheDirectory; }

    // The cache that "Clear cache" empties: what the program keeps only to show things
    // faster, that is the thumbnails, preview videos and data under "WallpaperCache"
    // and the update answers under "UpdateCache". Never the downloads, the favourites
    // or any file of the user's.
    QStringList clearableFolders() const;
    // The bytes of the regular files inside `folders`, their subfolders included
    // (links are neither counted nor followed). Reads the disk: call it on a worker.
    static qint64 folderBytes(const QStringList& folders);
    // Deletes the regular files inside `folders` and their subfolders (the folders
    // stay; links and anything else are left); `keepPartial` keeps the partial files
    // of downloads. Returns the bytes freed. Reads the disk: call it on a worker.
    static qint64 clearFolders(const QStringList& folders, bool keepPartial);
    // The size of the cache, measured off the main thread; `done` gets it on the main
    // thread unless `context` went first.
    void measureCache(QObject* context, std::function<void(qint64 bytes)> done);
    // Empties the cache: tells clearing() (what memory holds of it goes), then deletes
    // the files off the main thread (the partial files of downloads under way stay);
    // `done` gets the bytes freed on the main thread unless `context` went first.
    void clearCache(QObject* context, std::function<void(qint64 freedBytes)> done);
    // A file of the cache was written or removed (by a user of the folder).
    void noteChange() { emit cacheChanged(); }

    // Deletes the direct entries of the folders whose creation (else modification)
    // time lies more than `maxAgeSeconds` before `now`; returns how many went.
    static int cleanupExpiredFiles(const QStringList& folders, const QDateTime& now,
                                   qint64 maxAgeSeconds = ExpiryAgeSeconds);
    // The age beyond which the sweep deletes a file; none for "never".
    static std::optional<qint64> cleanupAgeSeconds(CacheCleanupFrequency frequency);
    // Sweeps now, with the current cleanup frequency, off the main thread
    // (cleanupFinished follows); does nothing for "never".
    void sweepExpiredFiles();

signals:
    // The sweep of old files ended.
    void cleanupFinished(int removedCount);
    // A file of the cache was written or removed: its size changed (main thread).
    void cacheChanged();
    // The cache is about to be emptied: whoever keeps some of it in memory lets go.
    void clearing();

private:
    void createCacheDirectories();
    void scheduleCleanup();

    QString m_cacheDirectory;
    QString m_thumbnailCacheDirectory;
    QString m_videoCacheDirectory;
    QString m_dataCacheDirectory;
    QString m_updateCacheDirectory;
    Scheduler& m_scheduler;
    CleanupFrequency m_cleanupFrequency;
    WritesUnderway m_writesUnderway;
    TaskHandle m_nextSweep;
};

} // namespace muralis
