#pragma once

#include "catalog/DownloadOutcome.h"
#include "catalog/DownloadTransfer.h"
#include "catalog/DownloadedItem.h"
#include "catalog/FavoriteItem.h"
#include "catalog/WallpaperItem.h"
#include "core/DownloadStats.h"
#include "core/TransferRate.h"
#include "platform/FileProblem.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSize>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace muralis {

class Displays;
class DownloadJournal;
class GlobalNotificationManager;
class LocalizationManager;
class LibraryFile;
class MediaProbe;
class Scheduler;

using DownloadFlags = QMap<QString, bool>;
using DownloadFractions = QMap<QString, double>;

// The user's library: favourites and downloaded items, each list kept in its JSON
// file in the data folder, with the downloaded media in "WallpaperDownloads" and
// their thumbnails in "WallpaperDownloads/Thumbnails". Downloads an item at a chosen
// resolution with progress, and announces the end of every download with
// "WallpaperDownloadCompleted". Everything is called and published on the main thread.
class DataManager final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<muralis::DownloadedItem> downloadedItems READ downloadedItems NOTIFY downloadedItemsChanged)
    Q_PROPERTY(QList<muralis::FavoriteItem> favoriteItems READ favoriteItems NOTIFY favoriteItemsChanged)
    Q_PROPERTY(muralis::DownloadFlags isDownloading READ isDownloading NOTIFY isDownloadingChanged)
    Q_PROPERTY(muralis::DownloadFractions downloadProgress READ downloadProgress NOTIFY downloadProgressChanged)
public:
    static constexpr std::chrono::milliseconds PhotoDeleteDelay{100};
    static constexpr std::chrono::milliseconds VideoDeleteDelay{500};
    static constexpr std::chrono::milliseconds VideoDeleteRetryDelay{200};
    static constexpr int VideoDeleteAttempts = 3;
    static constexpr QSize ThumbnailSize{300, 200};
    static constexpr int ThumbnailQuality = 80;
    // While a transfer runs, its notice is told the time spent, the speed and the
    // time left this often, also when nothing arrives.
    static constexpr std::chrono::milliseconds ProgressTickInterval{1000};

    // The program's instance, as AppServices built it; for callers that cannot be handed one.
    static DataManager& shared();
    // `documentsPath` is the folder that holds the two JSON files and "WallpaperDownloads";
    // `displays` tell the main screen's size; `probe` tells whether a downloaded video
    // holds one. Without `network` the store makes its own.
    DataManager(QString documentsPath, Scheduler& scheduler, LocalizationManager& localization,
                GlobalNotificationManager& notices, Displays& displays, MediaProbe& probe,
                QNetworkAccessManager* network = nullptr, QObject* parent = nullptr);
    ~DataManager() override;

    const QList<DownloadedItem>& downloadedItems() const { return m_downloadedItems; }
    const QList<FavoriteItem>& favoriteItems() const { return m_favoriteItems; }
    const DownloadFlags& isDownloading() const { return m_isDownloading; }
    const DownloadFractions& downloadProgress() const { return m_downloadProgress; }
    bool isDownloading(const QString& downloadId) const { return m_isDownloading.value(downloadId); }

    QString downloadsFolderPath() const { return m_downloadsFolderPath; }
    QString thumbnailsFolderPath() const { return m_thumbnailsFolderPath; }
    // True once both files have been read and their lists published.
    bool isLoaded() const { return m_downloadsLoaded && m_favoritesLoaded; }
    // The list's file could not be read at the start (it was kept aside) and nothing
    // has been saved over it since: its page tells why it is empty.
    bool downloadsUnreadable() const { return m_downloadsUnreadable; }
    bool favoritesUnreadable() const { return m_favoritesUnreadable; }

    void toggleFavorite(const WallpaperItem& item);
    bool isFavorite(const WallpaperItem& item) const;
    // A record of the item at that resolution exists (its file is not looked at).
    bool isDownloaded(const WallpaperItem& item, const QString& resolution) const;
    // The item's record, whatever its resolution (the library keeps one per item).
    std::optional<DownloadedItem> downloadedRecord(const WallpaperItem& item) const;
    // The size a download of `item` at `resolution` arrives in: `pixelSize` when one
    // is asked for, a photo's own at "original", a standard key's size (DownloadAddress::
    // photoSize), or a video's rendition at that key. None when it cannot be told.
    std::optional<QSize> requestedPixelSize(const WallpaperItem& item, const QString& resolution,
                                            std::optional<QSize> pixelSize = std::nullopt) const;
    // Whether the item's file is in the library and is what a download at `resolution`
    // (at `pixelSize`, when given) would fetch: such a download starts nothing.
    bool holdsDownload(const WallpaperItem& item, const QString& resolution,
                       std::optional<QSize> pixelSize = std::nullopt) const;
    // The file of that record, when it exists.
    std::optional<QString> localFilePath(const WallpaperItem& item, const QString& resolution) const;
    // Removes the record at once and its files shortly after; only files inside the
    // library's own folders are ever removed.
    void deleteDownloadedItem(const DownloadedItem& item);

    // Starts a download of `item` at `resolution` (one of the six keys). Returns at
    // once; the outcome arrives as state changes, notices and "WallpaperDownloadCompleted".
    // A photo with a `pixelSize` (a size chosen by the user) is fetched at exactly that
    // size and kept under `resolution`.
    void downloadWallpaper(const WallpaperItem& item, const QString& resolution,
                           std::optional<QSize> pixelSize = std::nullopt);
    // "Download again": the same as downloadWallpaper(), but also when the item's
    // file is present. The present file stays in place until the new one is whole,
    // so a failed download leaves the record and its file as they were.
    void redownloadWallpaper(const WallpaperItem& item, const QString& resolution);

    // Ends a running download: nothing of it stays on disk, its notice goes, and
    // "WallpaperDownloadCompleted" tells its end as a failure ("download_cancelled")
    // without an error notice. A download whose file is already being put in place
    // runs to its end.
    void cancelDownload(const QString& downloadId);

    // The item id, "_" and the resolution key.
    static QString downloadIdFor(const WallpaperItem& item, const QString& resolution);
    // "<item id>_<resolution>.mp4" for a video, ".jpg" otherwise.
    static QString fileNameFor(const WallpaperItem& item, const QString& resolution);

    // Answers the resolution key of the download the wallpaper engine waits for to set
    // the item with this id, if it waits. While it does, that download's progress also
    // feeds the setting-wallpaper notice, and its failure is told by the waiting request
    // (to whoever asked for it) instead of a notice of its own.
    using PendingWallpaperQuery = std::function<std::optional<QString>(const QString& itemId)>;
    void setPendingWallpaperQuery(PendingWallpaperQuery query) { m_pendingWallpaper = std::move(query); }
    // Pixels of the main screen, for the choice of a video rendition; absent without a screen.
    std::optional<QSize> mainScreenPixels() const;

    // Makes the thumbnail of the photo at `imagePath` (300 x 200, stretched, JPEG) at
    // `thumbnailPath`; its path, or nothing when the photo cannot be read or the
    // thumbnail not written. Any thread.
    static std::optional<QString> generateThumbnail(const QString& imagePath, const QString& thumbnailPath);

signals:
    void downloadedItemsChanged();
    void favoriteItemsChanged();
    void isDownloadingChanged();
    void downloadProgressChanged();
    // Both lists have been read from their files.
    void loaded();
    // A running download's progress, on the main thread, after its notice shows it.
    void downloadProgressUpdated(const muralis::DownloadProgress& progress);
    // A download ended, with its file on success; once per download started (also one
    // refused at once), on the main thread.
    void downloadFinished(const muralis::DownloadOutcome& outcome);

private:
    // "Loading photo" or "Loading video", by the download's id, in the interface language.
    static QString downloadingText(const QString& downloadId);
    void retellRunningDownloads();
    struct TaskRecord {
        WallpaperItem wallpaper;
        QString downloadId;
        QString resolution;
        std::optional<QSize> chosenSize; // a size of the user's own
        QDateTime startTime;
        qint64 lastBytesWritten = 0;
        qint64 bytesExpected = 0;
        double lastPublishedProgress = -1.0;
        TransferRate rate;
        DownloadTransfer* transfer = nullptr;
    };
    struct PlacedFile {
        bool notMedia = false;   // the file was not what was asked for, and is gone
        bool incomplete = false; // ... or it was, but cut short or damaged, and is gone
        std::optional<QString> error;
        QString filePath;
        qint64 fileSize = 0;
        std::optional<QSize> pixelSize;
        std::optional<QString> thumbnailPath;
    };
    // Whether `record`'s file is at the size a download of `item` at its key (at
    // `pixelSize`, when given) would fetch; a file of unknown size counts as such.
    bool keepsRequestedSize(const DownloadedItem& record, const WallpaperItem& item,
                            std::optional<QSize> pixelSize) const;

    // Start-up and files.
    void createDirectories();
    void loadSavedData();
    void loadFavorites();
    void whenDownloadsLoaded(std::function<void()> work);
    void whenFavoritesLoaded(std::function<void()> work);
    // A failed save shows a notice unless `quiet` (the caller tells why itself).
    void saveDownloadedItems(std::function<void(const std::optional<FileProblem>&)> then = {}, bool quiet = false);
    void saveFavoriteItems();
    void setDownloadedItems(QList<DownloadedItem> items);
    // Records name their files by full path, written under the data folder's spelling
    // of the day: a record whose file lies in the library's folder under another
    // spelling (a home reached through a link, a renamed user, a restored home) is
    // made to name it in the library's folder as it is spelled now. How many changed.
    static int repairRecordPaths(QList<DownloadedItem>& items, const QString& downloadsFolder,
                                 const QString& thumbnailsFolder);
    // Removes, on a worker, the files an earlier run placed but could not record (the
    // journal lists them) that no record names, paths compared after resolving links;
    // no other file is ever removed at start.
    static void removeLeftoverDownloads(const QList<DownloadedItem>& items, DownloadJournal& journal,
                                        const QString& downloadsFolder, const QString& thumbnailsFolder);
    // Removes these files on a worker, those that no record names any more and that
    // lie in the library's folders; they leave the journal.
    void discardUnlistedFiles(const QStringList& paths);
    // These files are named by a saved record now: they leave the journal, on a worker.
    void settleJournal(const QStringList& paths);
    bool isNamedByRecord(const QString& path) const;

    // Deletion.
    void removeItemThenDeleteFiles(const DownloadedItem& item);
    // Gives records of earlier versions the size of their file, on a worker.
    static void measureKeptFiles(QList<DownloadedItem>& items, MediaProbe& probe);
    struct DeletionPlan {
        DownloadedItem item;
        bool keepMedia = false;     // a listed record names the same media file
        bool keepThumbnail = false; // ... or the same thumbnail
        QStringList libraryFolders; // the only folders files are deleted from
    };
    enum class FileDeletion { done, retry, failed };
    void deleteFilesInBackground(const DeletionPlan& plan, int attempt);
    // The deleting itself, on a worker.
    static FileDeletion deleteItemFiles(const DeletionPlan& plan, int attempt);
    static void deleteThumbnail(const DeletionPlan& plan);
    void restoreItemAfterFailedDelete(const DownloadedItem& item);
    static bool isInsideFolders(const QString& path, const QStringList& folders);

    // Downloads.
    enum class PresentFile { keep, replace };
    void beginDownload(const WallpaperItem& item, const QString& resolution, PresentFile present,
                       std::optional<QSize> pixelSize = std::nullopt);
    void startDownload(const QString& address, const WallpaperItem& item, const QString& resolution,
                       const QString& downloadId, std::optional<QSize> chosenSize = std::nullopt);
    void handleTransferStarted(const QString& downloadId);
    void handleDownloadProgress(const QString& downloadId, qint64 bytesWritten, qint64 bytesExpected);
    // The progress of a running transfer as it stands now.
    DownloadStats currentStats(const TaskRecord& record) const;
    void publishDownloadProgress(const TaskRecord& record, const DownloadStats& stats, double progress);
    // Tells every running transfer's progress again, once a second while any runs.
    void scheduleProgressTick();
    void tickRunningDownloads();
    void handleTransferEnded(const QString& downloadId, const DownloadTransfer::Outcome& outcome);
    void handleDownloadFinished(const TaskRecord& record, const QString& temporaryPath);
    static PlacedFile placeDownloadedFile(const QString& temporaryPath, const QString& finalPath,
                                          const std::optional<QString>& thumbnailPath, DownloadJournal& journal);
    void storeDownloadedItem(const TaskRecord& record, const PlacedFile& placed, const QString& fileName);
    void reportSaveFailure(const TaskRecord& record, const QString& error);
    void dropUnsavedDownload(const TaskRecord& record, const DownloadedItem& item, const QStringList& placedPaths,
                             const FileProblem& problem);
    // Shown unless a wallpaper request waits for this download: that one tells its caller.
    void showDownloadError(const TaskRecord& record, const QString& message);
    bool awaitedBySetRequest(const TaskRecord& record) const;
    void reportNotMedia(const TaskRecord& record, bool incomplete);
    void reportResourceUnavailable(const TaskRecord& record);
    void reportResourceMissing(const TaskRecord& record, int statusCode);
    void reportDownloadError(const TaskRecord& record, const QString& message);
    void clearDownloadState(const QString& downloadId);
    // Announces the end of a download (`filePath`: the finished file, on success).
    void postDownloadCompleted(const WallpaperItem& item, const QString& downloadId, const QString& resolution,
                               bool success, const std::optional<QString>& error, const QString& filePath = {});
    // Puts the progress on the download's notice and announces it once the notice has it.
    void reportProgress(const QString& downloadId, double progress, const DownloadStats& stats);
    QString downloadErrorMessage(const DownloadTransfer::Outcome& outcome, bool isVideo) const;
    // The text of a refusal that has one of its own (not allowed, too many requests, the server failed).
    static std::optional<QString> refusalMessage(int status);

    QString m_downloadsFolderPath;
    QString m_thumbnailsFolderPath;
    Scheduler& m_scheduler;
    GlobalNotificationManager& m_notices;
    Displays& m_displays;
    MediaProbe& m_probe;
    QNetworkAccessManager* m_network = nullptr;
    LibraryFile* m_downloadsFile = nullptr;
    LibraryFile* m_favoritesFile = nullptr;
    // Shared with the workers that place downloads.
    std::shared_ptr<DownloadJournal> m_journal;

    QList<DownloadedItem> m_downloadedItems;
    QList<FavoriteItem> m_favoriteItems;
    // What the files hold, as last read or written: a failed save brings the lists back to it.
    QList<DownloadedItem> m_downloadsOnDisk;
    QList<FavoriteItem> m_favoritesOnDisk;
    int m_downloadsSaveSerial = 0;
    int m_favoritesSaveSerial = 0;
    bool m_downloadsUnreadable = false;
    bool m_favoritesUnreadable = false;
    DownloadFlags m_isDownloading;
    DownloadFractions m_downloadProgress;
    QHash<QString, TaskRecord> m_downloadTaskInfo; // by download id
    bool m_progressTickScheduled = false;

    bool m_downloadsLoaded = false;
    bool m_favoritesLoaded = false;
    QList<std::function<void()>> m_afterDownloadsLoaded;
    QList<std::function<void()>> m_afterFavoritesLoaded;

    PendingWallpaperQuery m_pendingWallpaper;
};

} // namespace muralis
