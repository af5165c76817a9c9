#pragma once

#include "catalog/DownloadedItem.h"
#include "catalog/FavoriteItem.h"
#include "catalog/WallpaperItem.h"
#include "platform/FileProblem.h"

#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace muralis {

class DownloadJournal;
class GlobalNotificationManager;
class LibraryFile;
class MediaProbe;
class Scheduler;

// The user's library: favourites and downloaded items, each list kept in its JSON
// file in the data folder, with the downloaded media in "WallpaperDownloads" and
// their thumbnails in "WallpaperDownloads/Thumbnails". The download queue hands it
// each finished download's record (recordDownload). Everything is called and
// published on the main thread.
class LibraryStore final : public QObject {
    Q_OBJECT
public:
    static constexpr QSize ThumbnailSize{300, 200};
    static constexpr int ThumbnailQuality = 80;

    // `dataFolder` is the folder that holds the two JSON files and "WallpaperDownloads";
    // `probe` measures the files of records that do not tell their size.
    LibraryStore(QString dataFolder, Scheduler& scheduler, GlobalNotificationManager& notices, MediaProbe& probe,
                 QObject* parent = nullptr);
    ~LibraryStore() override;

    const QList<DownloadedItem>& downloadedItems() const { return m_downloadedItems; }
    const QList<FavoriteItem>& favoriteItems() const { return m_favoriteItems; }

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
    // The file of that record, when it exists.
    std::optional<QString> localFilePath(const WallpaperItem& item, const QString& resolution) const;
    // Removes the record at once and its files shortly after; only files inside the
    // library's own folders are ever removed.
    void deleteDownloadedItem(const DownloadedItem& item);

    // "<item id>_<resolution>.mp4" for a video, ".jpg" otherwise: the name of a download's file.
    static QString fileNameFor(const WallpaperItem& item, const QString& resolution);
    // Makes the thumbnail of the photo at `imagePath` (300 x 200, stretched, JPEG) at
    // `thumbnailPath`; its path, or nothing when the photo cannot be read or the
    // thumbnail not written. Any thread.
    static std::optional<QString> generateThumbnail(const QString& imagePath, const QString& thumbnailPath);

    // For the download queue.
    // The files the records name, in the list as shown and as saved: the program's own.
    QStringList recordedFiles() const;
    // Runs `work` once the downloads list has been read (at once when it has).
    void whenDownloadsLoaded(std::function<void()> work);
    // The files of downloads placed whose records are not saved yet; shared with the
    // workers that place them. A file is noted there before it is placed.
    std::shared_ptr<DownloadJournal> journal() const { return m_journal; }
    // The record of a finished download, its files (`placedPaths`) in place: it takes
    // the place of the item's record (keeping that one's id, date and thumbnail) or
    // joins the list, and the list is saved. `saved` follows the save with the record
    // as stored. Saved, the file of the record it replaced goes unless another record
    // names it; not saved, the record and the files no record names go again.
    using DownloadRecorded
        = std::function<void(const DownloadedItem& stored, const std::optional<FileProblem>& problem)>;
    void recordDownload(DownloadedItem item, const QStringList& placedPaths, DownloadRecorded saved);

signals:
    void downloadedItemsChanged();
    void favoriteItemsChanged();
    // Both lists have been read from their files.
    void loaded();

private:
    // Start-up and files.
    void createDirectories();
    void loadSavedData();
    void loadFavorites();
    void whenFavoritesLoaded(std::function<void()> work);
    // A failed save shows a notice unless `quiet` (the caller tells why itself).
    void saveDownloadedItems(std::function<void(const std::optional<FileProblem>&)> then = {}, bool quiet = false);
    void saveFavoriteItems();
    void setDownloadedItems(QList<DownloadedItem> items);
    // The record of a download whose save failed leaves the list (or is what the file holds again).
    void dropUnsavedRecord(const DownloadedItem& item, const QStringList& placedPaths);
    // Records name their files by full path, written under the data folder's spelling
    // of the day: a record whose file lies in the library's folder under another
    // spelling (a home reached through a link, a renamed user, a restored home), or
    // in another library whose copy this one holds (a home copied to another disk),
    // is made to name it in the library's folder as it is spelled now. How many changed.
    static int repairRecordPaths(QList<DownloadedItem>& items, const QString& downloadsFolder,
                                 const QString& thumbnailsFolder);
    // Removes, on a worker, the files an earlier run placed but could not record (the
    // journal lists them) that no record names, paths compared after resolving links,
    // when the list was read `whole`; and the partial files of its transfers that the
    // journal lists, always. No other file is ever removed at start.
    static void removeLeftoverDownloads(const QList<DownloadedItem>& items, DownloadJournal& journal,
                                        const QString& downloadsFolder, const QString& thumbnailsFolder, bool whole);
    // A list that could not be read whole: the download files of the downloads folder
    // that no record names are found again, one record per catalogue item (its
    // newest file), with the item's thumbnail when it is there. How many, on a worker.
    static int recoverUnlistedDownloads(QList<DownloadedItem>& items, const QString& downloadsFolder,
                                        const QString& thumbnailsFolder);
    // Gives records of earlier versions the size of their file, on a worker.
    static void measureKeptFiles(QList<DownloadedItem>& items, MediaProbe& probe);
    // Removes these files on a worker, those that no record names any more and that
    // lie in the library's folders, and that are the program's: named by a record
    // that went (`recorded`), or placed by a download (`placed`: only those the journal
    // names). They leave the journal.
    enum class Discard { recorded, placed };
    void discardUnlistedFiles(const QStringList& paths, Discard which);
    // These files are named by a saved record now: they leave the journal, on a worker.
    void settleJournal(const QStringList& paths);
    bool isNamedByRecord(const QString& path) const;

    // Deletion.
    void removeItemThenDeleteFiles(const DownloadedItem& item);
    struct DeletionPlan {
        DownloadedItem item;
        bool keepMedia = false;     // a listed record names the same media file
        bool keepThumbnail = false; // ... or the same thumbnail
        QStringList libraryFolders; // the only folders files are deleted from
    };
    // The deleting itself, on a worker; false when the media file stays.
    static bool deleteItemFiles(const DeletionPlan& plan);
    static void deleteThumbnail(const DeletionPlan& plan);
    void restoreItemAfterFailedDelete(const DownloadedItem& item);
    static bool isInsideFolders(const QString& path, const QStringList& folders);

    QString m_downloadsFolderPath;
    QString m_thumbnailsFolderPath;
    Scheduler& m_scheduler;
    GlobalNotificationManager& m_notices;
    MediaProbe& m_probe;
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

    bool m_downloadsLoaded = false;
    bool m_favoritesLoaded = false;
    QList<std::function<void()>> m_afterDownloadsLoaded;
    QList<std::function<void()>> m_afterFavoritesLoaded;
};

} // namespace muralis
