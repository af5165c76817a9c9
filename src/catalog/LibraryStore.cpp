/*
 * Keeps the library's two lists, downloads and favourites, in step with their JSON files and with
 * the download files on disk. The constructor reads the downloads list on a worker: it repairs
 * paths, sweeps what an earlier run left, and recovers unlisted files when the list was damaged.
 * Only after that list is published on the main thread is the favourites list read and published,
 * so `loaded()` comes at the end of that chain. Changes asked for earlier wait in the
 * `whenDownloadsLoaded`/`whenFavoritesLoaded` queues. Every save writes a copy of the list with a
 * serial number, and only the newest failed save puts the list back to `m_downloadsOnDisk` or
 * `m_favoritesOnDisk`.
 */
#include "catalog/LibraryStore.h"

#include "base/LogCategories.h"
#include "base/QuotedFileName.h"
#include "catalog/DownloadAddress.h"
#include "catalog/DownloadJournal.h"
#include "catalog/DownloadTransfer.h"
#include "catalog/LibraryFile.h"
#include "core/FileProblemText.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "platform/Scheduler.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

#include <algorithm>

namespace muralis {

namespace {
// Both JSON files lie directly in the data folder; the downloads folder lies there too, and the
// thumbnails folder lies inside the downloads folder.
const QString kFavoritesFileName = QStringLiteral("favorite_items.json");
const QString kDownloadsFileName = QStringLiteral("downloaded_items.json");
const QString kDownloadsFolderName = QStringLiteral("WallpaperDownloads");
const QString kThumbnailsFolderName = QStringLiteral("Thumbnails");
// The files of downloads placed whose records are not saved yet.
const QString kJournalFileName = QStringLiteral("downloads_in_flight.json");
// Leftovers of transfers that a stopped program could not finish go after this long.
constexpr qint64 kStaleTransferAgeSeconds = 24 * 60 * 60;

// Those the journal does not name (a run stopped before it could note them) go at start.
void removeStaleTransfers(const QStringList& folders, const QDateTime& now)
{
    for (const QString& folder : folders) {
        // QDir::Hidden lets the sweep also see hidden files matching the partial-file pattern,
        // which QDir::Files alone would skip.
        QDirIterator it(folder, {DownloadTransfer::partialFilePattern()}, QDir::Files | QDir::Hidden);
        while (it.hasNext()) {
            const QFileInfo file(it.next());
            // secsTo is positive for a file last changed before `now`: one changed 25 hours ago
            // gives 90000 > 86400 and goes; a timestamp in the future gives a negative value and
            // the file stays.
            if (file.lastModified().secsTo(now) > kStaleTransferAgeSeconds)
                QFile::remove(file.filePath());
        }
    }
}

// A record whose names could lead outside the library is not used.
bool isSoundRecord(const DownloadedItem& item, QString* why)
{
    // `why` is written on each failed check, so the caller's log tells which one failed; it must
    // point to a string.
    if (!DownloadAddress::isCatalogueId(item.wallpaper.id)) {
        *why = QStringLiteral("unexpected item id");
        return false;
    }
    if (!DownloadAddress::isResolutionKey(item.resolution)) {
        *why = QStringLiteral("unexpected resolution");
        return false;
    }
    return true;
}
} // namespace

LibraryStore::LibraryStore(QString dataFolder, Scheduler& scheduler, GlobalNotificationManager& notices,
                           MediaProbe& probe, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_notices(notices)
    , m_probe(probe)
{
    // cleanPath gives the data folder one spelling (a trailing "/" or "./" dropped), so the paths
    // joined from it compare equal as strings with those repairRecordPaths makes.
    const QDir data(QDir::cleanPath(dataFolder));
    m_downloadsFolderPath = data.filePath(kDownloadsFolderName);
    m_thumbnailsFolderPath = QDir(m_downloadsFolderPath).filePath(kThumbnailsFolderName);
    // The LibraryFile objects are children of the store; the journal is shared so workers can keep
    // using it after this call returns.
    m_downloadsFile = new LibraryFile(data.filePath(kDownloadsFileName), m_scheduler, this);
    m_favoritesFile = new LibraryFile(data.filePath(kFavoritesFileName), m_scheduler, this);
    m_journal
        = std::make_shared<DownloadJournal>(data.filePath(kJournalFileName), m_downloadsFolderPath, m_scheduler.now());
    // The folders must exist before the background read, which scans them and may place recovered
    // records in them.
    createDirectories();
    loadSavedData();
}

LibraryStore::~LibraryStore() = default;

void LibraryStore::createDirectories()
{
    for (const QString& folder : {m_downloadsFolderPath, m_thumbnailsFolderPath}) {
        if (!QFileInfo::exists(folder) && !QDir().mkpath(folder))
            qCWarning(lcLibrary).noquote() << "Could not create" << quotedFileName(folder);
    }
}

// Both files are read on a worker; each list is published in its own main-thread
// turn, downloads first. Changes asked for before a list is published wait for it,
// so a write never replaces a file that has not been read yet.
void LibraryStore::loadSavedData()
{
    // Plain copies of everything the worker needs: the first lambda runs off the main thread and
    // touches no member.
    const QString downloadsPath = m_downloadsFile->path();
    const QDateTime now = m_scheduler.now();
    const QString downloadsFolder = m_downloadsFolderPath;
    const QString thumbnailsFolder = m_thumbnailsFolderPath;
    const std::shared_ptr<DownloadJournal> journal = m_journal;
    MediaProbe* probe = &m_probe;
    struct Downloads {
        QList<DownloadedItem> items;
        LibraryFile::ReadResult file;
        int repaired = 0;
        int recovered = 0; // files found again beside a damaged list
    };
    m_scheduler.runInBackground(
        this,
        [downloadsPath, now, downloadsFolder, thumbnailsFolder, journal, probe] {
            // The journal is opened on the worker before the sweep, so removeLeftoverDownloads
            // below sees what earlier runs noted.
            journal->open(now);
            Downloads read;
            read.file = LibraryFile::read(
                downloadsPath,
                [&read](const QJsonValue& element) {
                    QString why;
                    const auto record = DownloadedItem::fromJson(element.toObject(), &why);
                    // A non-object element turns into an empty object and is rejected here;
                    // returning false tells LibraryFile::read the element was not taken.
                    if (!element.isObject() || !record || !isSoundRecord(*record, &why)) {
                        qCWarning(lcLibrary).noquote() << "Damaged download record:" << why;
                        return false;
                    }
                    read.items.append(*record);
                    return true;
                },
                now);
            // Paths are repaired first, so the leftover sweep and the recovery compare files
            // against the records as they name them now.
            read.repaired = repairRecordPaths(read.items, downloadsFolder, thumbnailsFolder);
            // Only a list read whole tells which placed files are unlisted.
            const bool whole = read.file.skipped == 0 && !read.file.unreadable && read.file.writable;
            removeLeftoverDownloads(read.items, *journal, downloadsFolder, thumbnailsFolder, whole);
            // Recovery runs only on a damaged list; a list read whole is taken as complete, and
            // unlisted files in the folder stay unrecorded.
            if (read.file.unreadable || read.file.skipped > 0)
                read.recovered = recoverUnlistedDownloads(read.items, downloadsFolder, thumbnailsFolder);
            measureKeptFiles(read.items, *probe);
            return read;
        },
        [this](Downloads read) {
            // The second lambda runs on the main thread with the worker's result; from here the
            // list is published and queued work may run.
            m_downloadsFile->setWritable(read.file.writable);
            m_downloadsUnreadable = read.file.unreadable;
            m_downloadsOnDisk = read.items;
            m_downloadsLoaded = true;
            setDownloadedItems(read.items);
            if (read.file.unreadable || read.file.skipped > 0) {
                // Said, not only logged: the page would otherwise show fewer downloads, or none.
                qCWarning(lcLibrary).noquote() << "The downloads list was damaged;" << read.recovered
                                               << "downloads found again in the downloads folder";
                m_notices.showError(L(QStringLiteral("downloads_list_damaged"))
                                        .replace(QStringLiteral("{count}"), QString::number(read.recovered)));
            }
            // Saved quietly: the damage notice above already told the user, and a repair alone
            // needs no notice.
            if (read.recovered > 0 && read.file.writable) {
                saveDownloadedItems({}, true);
            } else if (read.repaired > 0) {
                qCInfo(lcLibrary).noquote()
                    << "Records naming their files under another spelling of the folder:" << read.repaired
                    << "- saved as they are now";
                saveDownloadedItems({}, true);
            }
            // std::exchange empties the queue before running it; any work added now runs at once,
            // since m_downloadsLoaded is already true.
            for (const auto& work : std::exchange(m_afterDownloadsLoaded, {}))
                work();
            if (isLoaded())
                emit loaded();
            // Favourites are read only from here, so downloads are always published first and
            // `loaded()` comes from the favourites' callback.
            loadFavorites();
        });
}

void LibraryStore::loadFavorites()
{
    const QString favoritesPath = m_favoritesFile->path();
    // The age-based sweep of partial files runs after the downloads worker has dealt with those
    // the journal names.
    const QStringList transferFolders{m_downloadsFolderPath, m_thumbnailsFolderPath};
    const QDateTime now = m_scheduler.now();
    struct Favorites {
        QList<FavoriteItem> items;
        LibraryFile::ReadResult file;
    };
    m_scheduler.runInBackground(
        this,
        [favoritesPath, transferFolders, now] {
            Favorites read;
            read.file = LibraryFile::read(
                favoritesPath,
                [&read](const QJsonValue& element) {
                    QString why;
                    const auto record = FavoriteItem::fromJson(element.toObject(), &why);
                    if (record && !DownloadAddress::isCatalogueId(record->wallpaper.id))
                        why = QStringLiteral("unexpected item id");
                    // `why` doubles as the failure flag: a record with an unexpected catalogue id
                    // is rejected like one that could not be parsed.
                    if (!element.isObject() || !record || !why.isEmpty()) {
                        qCWarning(lcLibrary).noquote() << "Damaged favourite record:" << why;
                        return false;
                    }
                    read.items.append(*record);
                    return true;
                },
                now);
            removeStaleTransfers(transferFolders, now);
            return read;
        },
        [this](Favorites read) {
            m_favoritesFile->setWritable(read.file.writable);
            m_favoritesUnreadable = read.file.unreadable;
            m_favoritesOnDisk = read.items;
            m_favoritesLoaded = true;
            m_favoriteItems = read.items;
            emit favoriteItemsChanged();
            for (const auto& work : std::exchange(m_afterFavoritesLoaded, {}))
                work();
            if (isLoaded())
                emit loaded();
        });
}

void LibraryStore::whenDownloadsLoaded(std::function<void()> work)
{
    // When the list is already loaded, `work` runs synchronously inside this call, not in a later
    // turn.
    if (m_downloadsLoaded)
        work();
    else
        m_afterDownloadsLoaded.append(std::move(work));
}

void LibraryStore::whenFavoritesLoaded(std::function<void()> work)
{
    if (m_favoritesLoaded)
        work();
    else
        m_afterFavoritesLoaded.append(std::move(work));
}

void LibraryStore::setDownloadedItems(QList<DownloadedItem> items)
{
    m_downloadedItems = std::move(items);
    emit downloadedItemsChanged();
}

// A save that fails leaves the file as it was: the list goes back to what the file
// holds and a notice says why. Only the newest save decides, as the older ones'
// content is already gone from the list.
void LibraryStore::saveDownloadedItems(std::function<void(const std::optional<FileProblem>&)> then, bool quiet)
{
    // The list is copied now: later edits do not change what this write stores, and on success
    // this copy becomes the on-disk list.
    const QList<DownloadedItem> items = m_downloadedItems;
    // With saves 1 and 2 in flight, a failure of save 1 finds serial 2 and leaves the list alone;
    // only save 2's result may bring the list back.
    const int serial = ++m_downloadsSaveSerial;
    m_downloadsFile->write(
        [items] {
            QJsonArray array;
            for (const DownloadedItem& item : items)
                array.append(item.toJson());
            return LibraryFile::encodeArray(array);
        },
        [this, items, serial, quiet, then = std::move(then)](const std::optional<FileProblem>& problem) {
            if (!problem) {
                m_downloadsOnDisk = items;
                m_downloadsUnreadable = false;
            } else if (serial == m_downloadsSaveSerial) {
                qCWarning(lcLibrary).noquote() << "The downloads list could not be saved; showing what is on disk";
                if (!quiet)
                    m_notices.showError(changeNotSavedText(*problem));
                // The list goes back to the last content known to be in the file, and the views
                // are told through setDownloadedItems.
                setDownloadedItems(m_downloadsOnDisk);
            }
            // `then` runs after every save, successful or not, and after any rollback.
            if (then)
                then(problem);
        });
}

void LibraryStore::saveFavoriteItems()
{
    const QList<FavoriteItem> items = m_favoriteItems;
    const int serial = ++m_favoritesSaveSerial;
    m_favoritesFile->write(
        [items] {
            QJsonArray array;
            for (const FavoriteItem& item : items)
                array.append(item.toJson());
            return LibraryFile::encodeArray(array);
        },
        [this, items, serial](const std::optional<FileProblem>& problem) {
            if (!problem) {
                m_favoritesOnDisk = items;
                m_favoritesUnreadable = false;
            } else if (serial == m_favoritesSaveSerial) {
                qCWarning(lcLibrary).noquote() << "The favourites could not be saved; showing what is on disk";
                // Favourite saves have no quiet mode: every newest failed save shows a notice.
                m_notices.showError(changeNotSavedText(*problem));
                m_favoriteItems = m_favoritesOnDisk;
                emit favoriteItemsChanged();
            }
        });
}

void LibraryStore::toggleFavorite(const WallpaperItem& item)
{
    // Waiting for the read list keeps a toggle from acting on the empty list and being overwritten
    // by the file's content.
    whenFavoritesLoaded([this, item] {
        const auto found = std::find_if(m_favoriteItems.begin(), m_favoriteItems.end(),
                                        [&item](const FavoriteItem& f) { return f.wallpaper.id == item.id; });
        if (found != m_favoriteItems.end())
            m_favoriteItems.erase(found);
        else
            m_favoriteItems.append(FavoriteItem::make(item, m_scheduler.now()));
        // The list changes at once; a save that fails later puts it back to the file's content.
        emit favoriteItemsChanged();
        saveFavoriteItems();
    });
}

bool LibraryStore::isFavorite(const WallpaperItem& item) const
{
    return std::any_of(m_favoriteItems.begin(), m_favoriteItems.end(),
                       [&item](const FavoriteItem& f) { return f.wallpaper.id == item.id; });
}

bool LibraryStore::isDownloaded(const WallpaperItem& item, const QString& resolution) const
{
    return std::any_of(m_downloadedItems.begin(), m_downloadedItems.end(), [&](const DownloadedItem& d) {
        return d.wallpaper.id == item.id && d.resolution == resolution;
    });
}

QStringList LibraryStore::recordedFiles() const
{
    QStringList paths;
    // Both lists count: a record removed from the shown list but still in the saved file, or added
    // and not saved yet, still names files of the program.
    for (const QList<DownloadedItem>* list : {&m_downloadedItems, &m_downloadsOnDisk}) {
        for (const DownloadedItem& item : *list) {
            paths << item.filePath;
            if (item.thumbnailPath)
                paths << *item.thumbnailPath;
        }
    }
    return paths;
}

std::optional<DownloadedItem> LibraryStore::downloadedRecord(const WallpaperItem& item) const
{
    // Matches on the catalogue id only, and returns the first match, as each item has one record.
    for (const DownloadedItem& record : m_downloadedItems)
        if (record.wallpaper.id == item.id)
            return record;
    return std::nullopt;
}

std::optional<QString> LibraryStore::localFilePath(const WallpaperItem& item, const QString& resolution) const
{
    for (const DownloadedItem& d : m_downloadedItems) {
        if (d.wallpaper.id != item.id || d.resolution != resolution)
            continue;
        // Only the first record matching id and resolution is looked at; when its file is gone,
        // the result is empty.
        if (QFileInfo(d.filePath).isFile())
            return d.filePath;
        qCWarning(lcLibrary).noquote() << "The download's file is missing:" << quotedFileName(d.filePath);
        return std::nullopt;
    }
    return std::nullopt;
}

// One record per item: a new download takes the place of the item's record, with its
// identity, date and thumbnail. The download's success waits for the record to be on
// disk too; the file of the record it replaced goes only then, unless another record
// names it.
void LibraryStore::recordDownload(DownloadedItem item, const QStringList& placedPaths, DownloadRecorded saved)
{
    const auto found = std::find_if(m_downloadedItems.begin(), m_downloadedItems.end(),
                                    [&item](const DownloadedItem& d) { return d.wallpaper.id == item.wallpaper.id; });
    std::optional<DownloadedItem> replaced;
    if (found != m_downloadedItems.end()) {
        // The old record is kept so that, once the save succeeds, its file can be discarded.
        replaced = *found;
        item.id = found->id;
        item.downloadDate = found->downloadDate;
        // The old thumbnail wins only when there is one; otherwise the new record's own thumbnail
        // path stays.
        if (found->thumbnailPath)
            item.thumbnailPath = found->thumbnailPath;
        *found = item;
        qCInfo(lcLibrary).noquote() << "Downloaded again; the record now names" << quotedFileName(item.fileName);
    } else {
        m_downloadedItems.append(item);
        qCInfo(lcLibrary).noquote() << "Downloaded" << quotedFileName(item.fileName);
    }
    emit downloadedItemsChanged();
    // Quiet: the `saved` callback lets the download queue report the failure itself.
    saveDownloadedItems(
        [this, item, replaced, placedPaths, saved = std::move(saved)](const std::optional<FileProblem>& problem) {
            if (problem) {
                dropUnsavedRecord(item, placedPaths);
            } else {
                // The placed files are now named by a saved record, so the next start must not
                // treat them as leftovers.
                settleJournal(placedPaths);
                // The replaced record's file: the program's by that record.
                if (replaced)
                    discardUnlistedFiles({replaced->filePath}, Discard::recorded);
            }
            // `item` carries the id, date and thumbnail taken from the replaced record, so the
            // caller sees the record as stored.
            saved(item, problem);
        },
        true);
}

// The file is in place but the list that would name it could not be written: a file
// no record names is not left behind.
void LibraryStore::dropUnsavedRecord(const DownloadedItem& item, const QStringList& placedPaths)
{
    qCWarning(lcLibrary).noquote() << "The record of" << quotedFileName(item.fileName)
                                   << "could not be saved; the download is dropped";
    // A newer save may not have put the list back yet: this record leaves it here.
    const auto listed
        = std::find_if(m_downloadedItems.begin(), m_downloadedItems.end(), [&item](const DownloadedItem& d) {
              // Matching on id, file and resolution finds this download's entry and not one that
              // has replaced it since under the same id.
              return d.id == item.id && d.filePath == item.filePath && d.resolution == item.resolution;
          });
    if (listed != m_downloadedItems.end()) {
        const auto onDisk = std::find_if(m_downloadsOnDisk.begin(), m_downloadsOnDisk.end(),
                                         [&item](const DownloadedItem& d) { return d.id == item.id; });
        // If the saved file holds a record with this id (the one being replaced), it comes back; a
        // record new to the list leaves it.
        if (onDisk != m_downloadsOnDisk.end())
            *listed = *onDisk;
        else
            m_downloadedItems.erase(listed);
        emit downloadedItemsChanged();
    }
    // Only what this download placed goes: the journal names it.
    discardUnlistedFiles(placedPaths, Discard::placed);
}

QString LibraryStore::fileNameFor(const WallpaperItem& item, const QString& resolution)
{
    // For example, id "photo_12" at resolution "4k" gives "photo_12_4k.jpg"; a video item gives
    // "photo_12_4k.mp4" with the same stem rule.
    return item.id + u'_' + resolution + (item.isVideo ? QStringLiteral(".mp4") : QStringLiteral(".jpg"));
}

} // namespace muralis
