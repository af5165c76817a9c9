#pragma once

#include "catalog/AnswerLimits.h"
#include "catalog/DownloadTransfer.h"
#include "catalog/ImageFetch.h"
#include "catalog/WallpaperItem.h"
#include "core/DownloadStats.h"
#include "core/SettingsOptions.h"
#include "platform/Scheduler.h"

#include <QCache>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QMediaPlayer>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace muralis {

class GlobalNotificationManager;

// Keeps the grid thumbnails and the looping preview videos of catalogue items: in
// memory (decoded images, ready players) and as files under "WallpaperCache" in the
// application's data folder. Preloads a result page's thumbnails through a small
// gate, downloads preview videos with progress, and sweeps the cache files older
// than the cleanup frequency's age (a day, a week, a month, or never): at start,
// once a day while the program runs, and when the frequency changes.
class CacheManager final : public QObject {
    Q_OBJECT
public:
    static constexpr auto CacheFolderName = "WallpaperCache";
    static constexpr auto ThumbnailFolderName = "Thumbnails";
    static constexpr auto VideoFolderName = "Videos";
    static constexpr auto DataFolderName = "Data";
    static constexpr int ImageCacheCountLimit = 100;
    static constexpr int VideoPlayerCacheCountLimit = 20;
    static constexpr qint64 ExpiryAgeSeconds = 604'800; // 7 days: the weekly age
    static constexpr qint64 DayInSeconds = 86'400;
    static constexpr qint64 MonthInSeconds = 30 * DayInSeconds;
    // How often the sweep runs again while the program runs.
    static constexpr std::chrono::milliseconds SweepInterval{DayInSeconds * 1000};
    // While a preview video downloads, its progress (time spent, speed, time left) is
    // told this often, also when nothing arrives.
    static constexpr std::chrono::milliseconds PreviewProgressInterval{1000};
    static constexpr int ThumbnailRequestTimeoutMs = 10'000;
    static constexpr int PreloadSlotHoldMs = 100; // each preload request holds its slot this long
    static constexpr int ThumbnailJpegQuality = 80;
    // Larger pictures are scaled down while decoding, so a bad answer cannot take
    // the memory of a full-size photo.
    static constexpr int MaxDecodedThumbnailSide = 2048;

    using PlayerPtr = std::shared_ptr<QMediaPlayer>;
    using PlayerCompletion = std::function<void(PlayerPtr)>;
    using ThumbnailCompletion = std::function<void(QImage)>;
    // The cleanup frequency setting, read at each sweep.
    using CleanupFrequency = std::function<CacheCleanupFrequency()>;

    // The program's instance, as AppServices built it; for callers that cannot be handed one.
    static CacheManager& shared();

    // `documentsFolder` is the folder that holds "WallpaperCache"; the four folders
    // are created and the sweep of old files starts at once.
    CacheManager(const QString& documentsFolder, Scheduler& scheduler, GlobalNotificationManager& notices,
                 CleanupFrequency cleanupFrequency, QObject* parent = nullptr);
    ~CacheManager() override;

    QString cacheDirectory() const { return m_cacheDirectory; }
    QString thumbnailCacheDirectory() const { return m_thumbnailCacheDirectory; }
    QString videoCacheDirectory() const { return m_videoCacheDirectory; }
    QString dataCacheDirectory() const { return m_dataCacheDirectory; }

    // Memory keys and file paths. A path is empty for an item id that is not
    // "photo_<digits>" or "video_<digits>", or a resolution that is not one of the
    // shared resolution keys: such entries are kept in memory at most.
    static QString thumbnailKey(const QString& itemId);
    static QString videoKey(const QString& itemId, const QString& resolution);
    QString thumbnailFile(const QString& itemId) const;
    QString videoFile(const QString& itemId, const QString& resolution) const;

    // The thumbnail from memory, else decoded from its file (which fills memory);
    // a null image when neither has it. Reads the disk on the calling thread: the
    // main thread uses memoryThumbnail() and loadThumbnail() instead.
    QImage cachedThumbnail(const WallpaperItem& item);
    // The thumbnail from memory only (any thread).
    QImage memoryThumbnail(const WallpaperItem& item) const;
    // Keeps `image` in memory now and writes it as JPEG in the background. Main thread.
    void cacheThumbnail(const QImage& image, const WallpaperItem& item);
    // The thumbnail from memory (the completion runs before this returns), else from
    // its file or from the item's thumbnail address, read off the main thread; the
    // completion runs once on the main thread with a null image when nothing came,
    // and not at all when `context` was destroyed first. While the thumbnail is
    // being fetched, a further call waits for that same answer instead of asking again.
    void loadThumbnail(const WallpaperItem& item, QObject* context, ThumbnailCompletion completion);
    // Fetches the thumbnails that neither memory nor disk has and that no fetch is
    // under way for, starting at most `count` requests in each 0.1 s; returns at once.
    void preloadThumbnails(const QList<WallpaperItem>& items, int count);

    // The shared, muted, looping player of the item's preview from memory or its
    // file; null when neither exists. Main thread.
    PlayerPtr cachedVideoPlayer(const WallpaperItem& item, const QString& resolution);
    // Names one call of loadVideoPreview() that waits for a download; 0 names none.
    using PreviewRequest = quint64;
    // Gives the preview player from the cache (before returning), or downloads
    // `address` into the cache with progress and gives a player for it later on the
    // main thread; null when the download failed. A call for the same item, size and
    // address while its download runs waits for that download. Returns the request
    // while it waits for a download, else 0. Main thread.
    PreviewRequest loadVideoPreview(const QUrl& address, const WallpaperItem& item, const QString& resolution,
                                    QObject* context, PlayerCompletion completion);
    // The caller of `request` waits no more: its completion is dropped. When no other
    // request waits for the same download, the download ends: its partial file goes,
    // and its notice and progress reports stop. Nothing happens for a request that was
    // answered already or for 0. Main thread.
    void cancelVideoPreview(PreviewRequest request);
    // Progress (0 to 1; 0 while the size is unknown) and statistics of one report of a
    // preview download: `written` bytes of `expected` (negative or 0 when unknown) since `start`.
    static std::pair<double, DownloadStats> previewProgress(qint64 written, qint64 expected, const QDateTime& start,
                                                            const QDateTime& now);

    // A preview sheet's photo: at most this many pixels a side once decoded, its
    // thumbnail at most this box, and the whole request within this time.
    static constexpr int previewPhotoMaxSide = 2600;
    static constexpr QSize previewThumbnailBox{700, 350};
    static constexpr std::chrono::milliseconds previewPhotoTimeout{30000};
    static constexpr qint64 previewPhotoMaxBytes = AnswerLimits::PreviewPhotoBytes;

    // Fetches one picture over the cache's connection, with ImageFetch's rules (the
    // address policy, `maxBytes`, the time-out, decoding off the GUI thread): the one
    // road for a picture from the network. The request is aborted when `context`
    // (required) goes; `done` runs once on the main thread unless `context` is gone.
    void fetchImage(const QUrl& url, qint64 maxBytes, std::chrono::milliseconds timeout, int maxSide, QObject* context,
                    ImageFetch::Done done);
    // A preview sheet's photo of `item` from `url`: decoded at most previewPhotoMaxSide
    // a side, and kept (at thumbnail size, made off the GUI thread) as the item's
    // thumbnail; `done` gets the picture, null when none came.
    void loadPreviewPhoto(const WallpaperItem& item, const QUrl& url, QObject* context, ThumbnailCompletion done);

    // Lets go of the thumbnails and preview players kept in memory (done when the
    // program goes to the tray); the files stay. Main thread.
    void releaseMemory();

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
    // Empties the cache: lets go of what memory holds, then deletes the files off the
    // main thread (the partial files of preview downloads still running stay); `done`
    // gets the bytes freed on the main thread unless `context` went first.
    void clearCache(QObject* context, std::function<void(qint64 freedBytes)> done);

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
    // A thumbnail file was written (main thread).
    void thumbnailSaved(const QString& itemId);
    // A preload request for the item was sent.
    void preloadRequestStarted(const QString& itemId);
    // The sweep of old files ended.
    void cleanupFinished(int removedCount);
    // A file of the cache was written or removed: its size changed (main thread).
    void cacheChanged();
    // A preview video's download stands here (0 as it starts, then as bytes arrive); its
    // id is "video_<item id>_<resolution>". On the thread of the request or the transfer.
    void previewProgressUpdated(const muralis::DownloadProgress& progress);

private:
    void keepInMemory(const QImage& image, const WallpaperItem& item);
    struct PreloadGate;

    void createCacheDirectories();
    void scheduleCleanup();
    void saveThumbnailToDisk(const QImage& image, const QString& itemId);
    // Fetches the thumbnail from its address, or joins the fetch of it already
    // running; `done` runs on the main thread with the image or a null image.
    void downloadThumbnail(const WallpaperItem& item, ThumbnailCompletion done);
    // Adds `done` to the running fetch of the item; false (and `done` kept) when none runs.
    bool joinThumbnailFetch(const QString& itemId, ThumbnailCompletion& done);
    void finishThumbnailFetch(const QString& itemId, const QImage& image);
    void pumpPreloadGate(const std::shared_ptr<PreloadGate>& gate);
    PlayerPtr makeLoopingPreviewPlayer(const QString& key, const QString& path);
    void postProgress(const QString& downloadId, const QDateTime& startTime, qint64 written, qint64 expected);
    // The reports of a preview transfer.
    void previewProgressArrived(quint64 transferId, qint64 written, qint64 expected);
    void previewProgressWaiting(quint64 transferId);
    void schedulePreviewProgressTick();
    void previewTransferEnded(quint64 transferId, const DownloadTransfer::Outcome& outcome);
    void previewFilePlaced(quint64 transferId, const std::optional<QString>& error);
    void endPreviewTransfer(quint64 transferId, bool success, const QString& failedStepKey, const QString& detail);
    // Ends the downloads still running (at destruction).
    void endPreviewTransfers();

    QString m_cacheDirectory;
    QString m_thumbnailCacheDirectory;
    QString m_videoCacheDirectory;
    QString m_dataCacheDirectory;
    QString m_updateCacheDirectory;
    Scheduler& m_scheduler;
    GlobalNotificationManager& m_notices;
    CleanupFrequency m_cleanupFrequency;
    TaskHandle m_nextSweep;
    QNetworkAccessManager m_network;

    mutable QMutex m_imageMutex;
    QCache<QString, QImage> m_imageCache;
    QCache<QString, PlayerPtr> m_videoPlayerCache; // main thread only
    // The thumbnail fetches under way by item id, with the completions waiting for
    // each; main thread only.
    QHash<QString, QList<ThumbnailCompletion>> m_thumbnailFetches;

    // A preview transfer under way, with the requests waiting for it.
    struct PreviewWaiter {
        PreviewRequest request = 0;
        PlayerCompletion deliver;
    };
    struct PreviewTransfer {
        QString key;
        QUrl address;
        QString target;
        QString downloadId;
        QDateTime startTime;
        QList<PreviewWaiter> waiting;
        DownloadTransfer* transfer = nullptr; // gone once its file is being put in place
        qint64 written = 0;
        qint64 expected = -1;
        bool progressPending = false; // a report is queued and reads the latest figures
    };
    QHash<quint64, PreviewTransfer> m_previewTransfers; // main thread only
    bool m_previewTickScheduled = false;
    quint64 m_nextPreviewTransfer = 1;
    PreviewRequest m_nextPreviewRequest = 1;
};

} // namespace muralis
