/*
 * Keeps the user's library of downloaded and favourite items in step with its two JSON files and
 * its two media folders. At construction both files are read on a worker, downloads first, then
 * favourites. Each list is published on the main thread, and any change asked for before then
 * waits in a queue. Saves snapshot the list and number each write, so a failed latest write puts
 * the list back to what the file last held. Deleting an item removes its record at once. Its files
 * go on a worker after a delay, with retries for videos, and only then is the list saved; when the
 * media file cannot be removed, the record returns instead.
 */
#include "catalog/DataManager.h"

#include "catalog/DownloadAddress.h"
#include "catalog/DownloadJournal.h"
#include "catalog/LibraryFile.h"
#include "core/FileProblemText.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "core/SharedInstance.h"
#include "platform/Displays.h"
#include "platform/Places.h"
#include "platform/QuotedFileName.h"
#include "platform/Scheduler.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSet>

#include <algorithm>

namespace muralis {

namespace {
constexpr auto kLogPrefix = "[DataManager]";
// Both JSON files sit directly in the documents folder, beside the media folder.
const QString kFavoritesFileName = QStringLiteral("favorite_items.json");
const QString kDownloadsFileName = QStringLiteral("downloaded_items.json");
const QString kDownloadsFolderName = QStringLiteral("WallpaperDownloads");
const QString kThumbnailsFolderName = QStringLiteral("Thumbnails");
// The files of downloads placed whose records are not saved yet.
const QString kJournalFileName = QStringLiteral("downloads_in_flight.json");
// Leftovers of transfers that a stopped program could not finish go after this long.
constexpr qint64 kStaleTransferAgeSeconds = 24 * 60 * 60;

// Walks only the top level of `folder`, hidden files included, matching the partial-transfer
// pattern. A file last modified 25 hours before `now` gives secsTo = 90000 > 86400 and is removed.
// One with a modification time after `now` gives a negative age and stays.
void removeStaleTransfers(const QString& folder, const QDateTime& now)
{
    QDirIterator it(folder, {DownloadTransfer::partialFilePattern()}, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        if (file.lastModified().secsTo(now) > kStaleTransferAgeSeconds)
            QFile::remove(file.filePath());
    }
}

// A record whose names could lead outside the library is not used.
bool isSoundRecord(const DownloadedItem& item, QString* why)
{
    // `why` must point to a string; it is written only when the record is refused. The id is
    // checked before the resolution, so a record failing both reports the id.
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

// Whatever instance SharedInstance holds under this name; the constructor below does not register
// itself.
DataManager& DataManager::shared()
{
    return SharedInstance<DataManager>::get("DataManager");
}

// The order matters: paths first, then the two files and the journal built on them, then the
// folders, and only then the load that reads into them.
DataManager::DataManager(QString documentsPath, Scheduler& scheduler, LocalizationManager& localization,
                         GlobalNotificationManager& notices, Displays& displays, MediaProbe& probe,
                         QNetworkAccessManager* network, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_notices(notices)
    , m_displays(displays)
    , m_probe(probe)
    , m_network(network)
{
    // Registered so these values can travel through queued signals and QVariant between worker and
    // main thread.
    qRegisterMetaType<DownloadTransfer::Outcome>();
    qRegisterMetaType<DownloadOutcome>();
    qRegisterMetaType<DownloadProgress>();
    // Cleaning drops trailing separators and "." or ".." parts. With documents "/data/Docs/", the
    // folders become "/data/Docs/WallpaperDownloads" and
    // "/data/Docs/WallpaperDownloads/Thumbnails", spelled as repairRecordPaths builds them for its
    // plain string comparison.
    const QDir documents(QDir::cleanPath(documentsPath));
    m_downloadsFolderPath = documents.filePath(kDownloadsFolderName);
    m_thumbnailsFolderPath = QDir(m_downloadsFolderPath).filePath(kThumbnailsFolderName);
    // Both files are children of this object and share the scheduler for their writes.
    m_downloadsFile = new LibraryFile(documents.filePath(kDownloadsFileName), m_scheduler, this);
    m_favoritesFile = new LibraryFile(documents.filePath(kFavoritesFileName), m_scheduler, this);
    m_journal = std::make_shared<DownloadJournal>(documents.filePath(kJournalFileName), m_downloadsFolderPath);
    // A manager made here is owned through the QObject parent; one passed in is only used.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    // Runs before loading so the workers that sweep these folders find them.
    createDirectories();
    loadSavedData();
    // A running download's notice speaks the language chosen while it runs.
    connect(&localization, &LocalizationManager::currentLanguageChanged, this, &DataManager::retellRunningDownloads);
}

DataManager::~DataManager() = default;

// Decides by the id's prefix alone; downloadIdFor starts the id with the item id, so a video
// item's id must carry that prefix for the video text.
QString DataManager::downloadingText(const QString& downloadId)
{
    return L(downloadId.startsWith(QLatin1String("video_")) ? QStringLiteral("loading_video")
                                                            : QStringLiteral("loading_photo"));
}

// Only ids flagged true are retold. A notice that is gone or is no longer of the downloading kind,
// for example one that has become an error, is left alone. The others are shown again under the
// same key with their progress (0 when none) and stats, so only the text changes language.
void DataManager::retellRunningDownloads()
{
    for (auto it = m_isDownloading.cbegin(); it != m_isDownloading.cend(); ++it) {
        if (!it.value())
            continue;
        const QString key = QStringLiteral("download_") + it.key();
        const std::optional<NotificationItem> shown = m_notices.notification(key);
        if (!shown || shown->type != NotificationType::downloading)
            continue;
        m_notices.showDownloading(key, downloadingText(it.key()), shown->progress.value_or(0.0), shown->downloadStats);
    }
}

// An index of -1, one past the list, or a screen without area all give no size, so callers choose
// a rendition without it.
std::optional<QSize> DataManager::mainScreenPixels() const
{
    const QList<Displays::Screen> screens = m_displays.screens();
    const int main = m_displays.mainScreenIndex();
    if (main < 0 || main >= screens.size() || !screens.at(main).hasArea())
        return std::nullopt;
    return screens.at(main).geometry.size();
}

// mkpath also creates the parent folders. A failure is only logged and start-up continues.
void DataManager::createDirectories()
{
    for (const QString& folder : {m_downloadsFolderPath, m_thumbnailsFolderPath}) {
        if (!QFileInfo::exists(folder) && !QDir().mkpath(folder))
            qWarning().noquote() << kLogPrefix << "Could not create" << quotedFileName(folder);
    }
}

// Both files are read on a worker; each list is published in its own main-thread
// turn, downloads first. Changes asked for before a list is published wait for it,
// so a write never replaces a file that has not been read yet.
void DataManager::loadSavedData()
{
    // Everything the worker needs is copied out first, so the background lambda reads no member of
    // this object; the journal is shared and the probe passed by pointer.
    const QString downloadsPath = m_downloadsFile->path();
    const QDateTime now = m_scheduler.now();
    const QString downloadsFolder = m_downloadsFolderPath;
    const QString thumbnailsFolder = m_thumbnailsFolderPath;
    const std::shared_ptr<DownloadJournal> journal = m_journal;
    MediaProbe* probe = &m_probe;
    // What the worker hands back to the main thread in one value.
    struct Downloads {
        QList<DownloadedItem> items;
        LibraryFile::ReadResult file;
        int repaired = 0;
    };
    m_scheduler.runInBackground(
        this,
        [downloadsPath, now, downloadsFolder, thumbnailsFolder, journal, probe] {
            Downloads read;
            // The per-element callback appends only records that parse and pass isSoundRecord; it
            // returns false for any other element and logs the reason.
            read.file = LibraryFile::read(
                downloadsPath,
                [&read](const QJsonValue& element) {
                    QString why;
                    const auto record = DownloadedItem::fromJson(element.toObject(), &why);
                    // A non-object element turns into an empty object for fromJson, and the
                    // isObject test refuses it whatever fromJson made of that.
                    if (!element.isObject() || !record || !isSoundRecord(*record, &why)) {
                        qWarning().noquote() << kLogPrefix << "Damaged download record:" << why;
                        return false;
                    }
                    read.items.append(*record);
                    return true;
                },
                now);
            // Repaired before leftovers are judged, and the count is reported so the main thread
            // can write the corrected paths back.
            read.repaired = repairRecordPaths(read.items, downloadsFolder, thumbnailsFolder);
            // Only a list read whole tells which files are the library's.
            if (read.file.skipped == 0 && !read.file.unreadable && read.file.writable)
                removeLeftoverDownloads(read.items, *journal, downloadsFolder, thumbnailsFolder);
            // Last on the worker, on the final paths.
            measureKeptFiles(read.items, *probe);
            return read;
        },
        [this](Downloads read) {
            // Runs on the main thread: file state first, then the list is published, so the queued
            // work below sees the loaded list.
            m_downloadsFile->setWritable(read.file.writable);
            m_downloadsUnreadable = read.file.unreadable;
            m_downloadsOnDisk = read.items;
            m_downloadsLoaded = true;
            setDownloadedItems(read.items);
            if (read.repaired > 0) {
                qInfo().noquote() << kLogPrefix
                                  << "Records naming their files under another spelling of the folder:" << read.repaired
                                  << "- saved as they are now";
                // Quiet, since the change only respells paths; if the save fails the list falls
                // back to the read copy set above.
                saveDownloadedItems({}, true);
            }
            // The queue is emptied before running it; work queued from inside a callback now runs
            // at once, since the loaded flag is already set.
            for (const auto& work : std::exchange(m_afterDownloadsLoaded, {}))
                work();
            if (isLoaded())
                emit loaded();
            // Favourites are read only now, so their worker's stale-transfer sweep follows the
            // leftover removal of the downloads worker.
            loadFavorites();
        });
}

// Same pattern as the downloads load, without path repair or leftover removal; it also sweeps old
// partial transfers.
void DataManager::loadFavorites()
{
    const QString favoritesPath = m_favoritesFile->path();
    const QString downloadsFolder = m_downloadsFolderPath;
    const QDateTime now = m_scheduler.now();
    struct Favorites {
        QList<FavoriteItem> items;
        LibraryFile::ReadResult file;
    };
    m_scheduler.runInBackground(
        this,
        [favoritesPath, downloadsFolder, now] {
            Favorites read;
            read.file = LibraryFile::read(
                favoritesPath,
                [&read](const QJsonValue& element) {
                    QString why;
                    const auto record = FavoriteItem::fromJson(element.toObject(), &why);
                    // Any reason left in `why`, whether from parsing or from this id check,
                    // refuses the element at the next test.
                    if (record && !DownloadAddress::isCatalogueId(record->wallpaper.id))
                        why = QStringLiteral("unexpected item id");
                    if (!element.isObject() || !record || !why.isEmpty()) {
                        qWarning().noquote() << kLogPrefix << "Damaged favourite record:" << why;
                        return false;
                    }
                    read.items.append(*record);
                    return true;
                },
                now);
            // Done on the worker so scanning the folder never holds up the main thread.
            removeStaleTransfers(downloadsFolder, now);
            return read;
        },
        [this](Favorites read) {
            // Published in one turn: file state, on-disk copy, the list and its signal, then the
            // queued toggles, then loaded().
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

// Runs `work` at once when the list is published; otherwise queues it, and the queue runs in
// arrival order right after publishing.
void DataManager::whenDownloadsLoaded(std::function<void()> work)
{
    if (m_downloadsLoaded)
        work();
    else
        m_afterDownloadsLoaded.append(std::move(work));
}

// As whenDownloadsLoaded, for favourites.
void DataManager::whenFavoritesLoaded(std::function<void()> work)
{
    if (m_favoritesLoaded)
        work();
    else
        m_afterFavoritesLoaded.append(std::move(work));
}

// Publishes only; nothing is saved here.
void DataManager::setDownloadedItems(QList<DownloadedItem> items)
{
    m_downloadedItems = std::move(items);
    emit downloadedItemsChanged();
}

// A save that fails leaves the file as it was: the list goes back to what the file
// holds and a notice says why. Only the newest save decides, as the older ones'
// content is already gone from the list.
void DataManager::saveDownloadedItems(std::function<void(const std::optional<FileProblem>&)> then, bool quiet)
{
    // The list is copied now, so later edits do not leak into this write, and the same copy
    // becomes the on-disk state on success.
    const QList<DownloadedItem> items = m_downloadedItems;
    // With saves 1 and 2 pending, a failure of save 1 finds the counter at 2 and leaves the list
    // alone; only save 2's outcome may roll back. A success of any save updates the on-disk copy.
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
                qWarning().noquote() << kLogPrefix << "The downloads list could not be saved; showing what is on disk";
                if (!quiet)
                    m_notices.showError(changeNotSavedText(*problem));
                setDownloadedItems(m_downloadsOnDisk);
            }
            // The continuation is called whatever the outcome, after the list has been settled.
            if (then)
                then(problem);
        });
}

// Same snapshot and serial scheme as saveDownloadedItems, but a failure always shows its notice.
void DataManager::saveFavoriteItems()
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
                qWarning().noquote() << kLogPrefix << "The favourites could not be saved; showing what is on disk";
                m_notices.showError(changeNotSavedText(*problem));
                m_favoriteItems = m_favoritesOnDisk;
                emit favoriteItemsChanged();
            }
        });
}

// Waits for the favourites list, so a toggle neither works on an empty list nor saves over a file
// not yet read. Matching is by wallpaper id: the first match is removed, otherwise a new entry
// stamped with the scheduler's time is added. The signal goes out before the save, which may later
// roll the list back.
void DataManager::toggleFavorite(const WallpaperItem& item)
{
    whenFavoritesLoaded([this, item] {
        const auto found = std::find_if(m_favoriteItems.begin(), m_favoriteItems.end(),
                                        [&item](const FavoriteItem& f) { return f.wallpaper.id == item.id; });
        if (found != m_favoriteItems.end())
            m_favoriteItems.erase(found);
        else
            m_favoriteItems.append(FavoriteItem::make(item, m_scheduler.now()));
        emit favoriteItemsChanged();
        saveFavoriteItems();
    });
}

// Before favourites are published this answers false for every item.
bool DataManager::isFavorite(const WallpaperItem& item) const
{
    return std::any_of(m_favoriteItems.begin(), m_favoriteItems.end(),
                       [&item](const FavoriteItem& f) { return f.wallpaper.id == item.id; });
}

// Both the id and the resolution key must match exactly.
bool DataManager::isDownloaded(const WallpaperItem& item, const QString& resolution) const
{
    return std::any_of(m_downloadedItems.begin(), m_downloadedItems.end(), [&](const DownloadedItem& d) {
        return d.wallpaper.id == item.id && d.resolution == resolution;
    });
}

// Stops at the first matching record: when its file is missing the answer is none, and later
// records are not tried. A directory at that path also counts as missing.
std::optional<QString> DataManager::localFilePath(const WallpaperItem& item, const QString& resolution) const
{
    for (const DownloadedItem& d : m_downloadedItems) {
        if (d.wallpaper.id != item.id || d.resolution != resolution)
            continue;
        if (QFileInfo(d.filePath).isFile())
            return d.filePath;
        qInfo().noquote() << kLogPrefix << "本地文件不存在:" << quotedFileName(d.filePath);
        return std::nullopt;
    }
    return std::nullopt;
}

// Deletion: the record leaves the list at once, the files follow on a worker after a
// short delay, and the JSON file is written after them. A media file that cannot be
// removed brings its record back.
void DataManager::deleteDownloadedItem(const DownloadedItem& item)
{
    qInfo().noquote() << "开始删除项目:" << quotedFileName(item.fileName);
    // The work is posted to a main-thread turn even when called there, then held until the
    // downloads list is published, so a record is never removed from a list not yet read.
    m_scheduler.runOnMain(this,
                          [this, item] { whenDownloadsLoaded([this, item] { removeItemThenDeleteFiles(item); }); });
}

// The record is found by its own id, not the wallpaper's. File removal is scheduled even when no
// record matched, so files of an already removed record still go.
void DataManager::removeItemThenDeleteFiles(const DownloadedItem& item)
{
    qInfo().noquote() << "在主线程中处理删除操作";
    const auto found = std::find_if(m_downloadedItems.begin(), m_downloadedItems.end(),
                                    [&item](const DownloadedItem& d) { return d.id == item.id; });
    if (found == m_downloadedItems.end()) {
        qInfo().noquote() << "未找到要删除的项目";
    } else {
        const auto index = std::distance(m_downloadedItems.begin(), found);
        m_downloadedItems.erase(found);
        emit downloadedItemsChanged();
        qInfo().noquote() << "从列表中移除项目，索引:" << index;
    }
    // 500 ms for a video, 100 ms for a photo; the log shows them as 0.5 and 0.1 seconds.
    const auto delay = item.wallpaper.isVideo ? VideoDeleteDelay : PhotoDeleteDelay;
    qInfo().noquote() << "延迟" << QString::number(double(delay.count()) / 1000.0) << "秒后删除文件";
    m_scheduler.runLater(delay, this, [this, item] {
        // A download that finished meanwhile may have put a new file under the same
        // name: what a listed record names is never removed.
        DeletionPlan plan;
        // The plan is built when the delay ends, so records added during it are taken into
        // account.
        plan.item = item;
        for (const DownloadedItem& listed : std::as_const(m_downloadedItems)) {
            plan.keepMedia = plan.keepMedia || listed.filePath == item.filePath;
            // Only an item that has a thumbnail can match here; two records without one never keep
            // anything.
            plan.keepThumbnail
                = plan.keepThumbnail || (item.thumbnailPath && listed.thumbnailPath == item.thumbnailPath);
        }
        plan.libraryFolders = {m_downloadsFolderPath, m_thumbnailsFolderPath};
        qInfo().noquote() << "开始删除文件系统中的文件";
        deleteFilesInBackground(plan, 1);
    });
}

void DataManager::deleteFilesInBackground(const DeletionPlan& plan, int attempt)
{
    // Each attempt runs on a worker and its outcome comes back to the main thread. A video that
    // cannot be removed retries after 200 ms: attempts 1 and 2 retry, attempt 3 fails. A photo
    // fails on its first attempt.
    m_scheduler.runInBackground(
        this, [plan, attempt] { return deleteItemFiles(plan, attempt); },
        [this, plan, attempt](FileDeletion outcome) {
            switch (outcome) {
            case FileDeletion::retry:
                m_scheduler.runLater(VideoDeleteRetryDelay, this,
                                     [this, plan, attempt] { deleteFilesInBackground(plan, attempt + 1); });
                return;
            case FileDeletion::failed:
                // Nothing is saved on failure, so the file still holds the record that is put
                // back.
                restoreItemAfterFailedDelete(plan.item);
                return;
            case FileDeletion::done:
                qInfo().noquote() << "保存更新后的下载列表";
                // The file is written only after the files are gone, so a crash in between leaves
                // a record rather than a file no record names.
                saveDownloadedItems([](const std::optional<FileProblem>&) { qInfo().noquote() << "删除操作完成"; });
                return;
            }
        });
}

// Only the parent folder is resolved, so "…/WallpaperDownloads/Thumbnails/x.jpg" matches the
// thumbnails folder. "…/WallpaperDownloads/sub/x.jpg" matches neither folder, and a link lying in
// a library folder counts as inside. A folder that does not exist resolves to empty and never
// matches.
bool DataManager::isInsideFolders(const QString& path, const QStringList& folders)
{
    // Records come from a file anyone may edit: a path is only trusted when the file
    // lies directly in one of our two folders, after links are resolved.
    if (path.isEmpty() || QFileInfo(path).isRelative())
        return false;
    const QString folder = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return false;
    for (const QString& own : folders) {
        const QString canonical = QFileInfo(own).canonicalFilePath();
        if (!canonical.isEmpty() && folder == canonical)
            return true;
    }
    return false;
}

// Runs on a worker.
DataManager::FileDeletion DataManager::deleteItemFiles(const DeletionPlan& plan, int attempt)
{
    const DownloadedItem& item = plan.item;
    const QFileInfo media(item.filePath);
    const bool present = media.exists() || media.isSymLink();
    if (present && plan.keepMedia) {
        qInfo().noquote() << kLogPrefix << "Keeping" << quotedFileName(item.filePath) << "- a newer download uses it";
    } else if (present && !isInsideFolders(item.filePath, plan.libraryFolders)) {
        qWarning().noquote() << kLogPrefix
                             << "Not deleting a file outside the library folders:" << quotedFileName(item.filePath);
    } else if (present && !(media.isFile() || media.isSymLink())) {
        qWarning().noquote() << kLogPrefix
                             << "Not deleting something that is not a file:" << quotedFileName(item.filePath);
    } else if (present) {
        if (attempt == 1)
            qInfo().noquote() << "文件存在，准备删除:" << quotedFileName(item.filePath);
        QFile file(item.filePath);
        // Removing a link removes the link itself, not its target.
        if (!file.remove()) {
            const QString reason = file.errorString();
            // Only videos retry, and only while attempt < 3.
            const bool again = item.wallpaper.isVideo && attempt < VideoDeleteAttempts;
            if (item.wallpaper.isVideo)
                qInfo().noquote() << "视频文件删除失败，尝试次数:" << attempt << ", 错误:" << reason;
            if (again)
                return FileDeletion::retry;
            qInfo().noquote() << "删除文件失败:" << reason;
            qInfo().noquote() << "错误详情:" << reason << quotedFileName(item.filePath);
            return FileDeletion::failed;
        }
        if (item.wallpaper.isVideo)
            qInfo().noquote() << "视频文件删除成功，尝试次数:" << attempt;
        else
            qInfo().noquote() << "普通文件删除成功";
        qInfo().noquote() << "成功删除文件:" << quotedFileName(item.fileName);
    } else {
        qInfo().noquote() << "文件不存在:" << quotedFileName(item.filePath);
    }
    deleteThumbnail(plan);
    return FileDeletion::done;
}

// Runs on a worker, after the media file.
void DataManager::deleteThumbnail(const DeletionPlan& plan)
{
    const QString thumbnail = plan.item.thumbnailPath.value_or(QString());
    if (!thumbnail.isEmpty() && QFileInfo(thumbnail).isFile()) {
        if (plan.keepThumbnail) {
            qInfo().noquote() << kLogPrefix << "Keeping" << quotedFileName(thumbnail) << "- a newer download uses it";
        } else if (!isInsideFolders(thumbnail, plan.libraryFolders)) {
            qWarning().noquote() << kLogPrefix
                                 << "Not deleting a file outside the library folders:" << quotedFileName(thumbnail);
        } else {
            qInfo().noquote() << "删除缩略图:" << quotedFileName(thumbnail);
            QFile file(thumbnail);
            if (file.remove())
                qInfo().noquote() << "成功删除缩略图:" << quotedFileName(thumbnail);
            else
                qInfo().noquote() << "删除缩略图失败:" << file.errorString();
        }
    } else {
        qInfo().noquote() << "缩略图不存在或路径为空";
    }
}

// Puts the record back only while no record of the same wallpaper id is listed, as the library
// keeps one per item. It is re-sorted newest first, and the stable sort keeps records of equal
// dates in their order.
void DataManager::restoreItemAfterFailedDelete(const DownloadedItem& item)
{
    qInfo().noquote() << "删除失败，重新添加到列表";
    // A new download of the item may have taken its place meanwhile: one record per item.
    const bool taken = std::any_of(m_downloadedItems.begin(), m_downloadedItems.end(),
                                   [&item](const DownloadedItem& d) { return d.wallpaper.id == item.wallpaper.id; });
    if (taken)
        return;
    m_downloadedItems.append(item);
    std::stable_sort(m_downloadedItems.begin(), m_downloadedItems.end(),
                     [](const DownloadedItem& a, const DownloadedItem& b) { return a.downloadDate > b.downloadDate; });
    emit downloadedItemsChanged();
}

// Empty and relative paths are never changed, and the count is of records changed, not of paths.
int DataManager::repairRecordPaths(QList<DownloadedItem>& items, const QString& downloadsFolder,
                                   const QString& thumbnailsFolder)
{
    const auto repaired = [](const QString& path, const QString& folder, bool (*ownName)(const QString&)) {
        if (path.isEmpty() || QFileInfo(path).isRelative())
            return path;
        const QFileInfo recorded(path);
        const QString name = recorded.fileName();
        const QString current = QDir(folder).filePath(name);
        // A plain string comparison, so it relies on `folder` being spelled as the constructor
        // cleaned it.
        if (current == path)
            return path;
        // The same folder under another spelling: links resolved, the folders are one.
        const QString recordedFolder = QFileInfo(recorded.absolutePath()).canonicalFilePath();
        // With "/old/Docs" a link to "/data/Docs", a recorded "/old/Docs/WallpaperDownloads/a.jpg"
        // resolves to the current folder and is rewritten to
        // "/data/Docs/WallpaperDownloads/a.jpg".
        if (!recordedFolder.isEmpty() && recordedFolder == QFileInfo(folder).canonicalFilePath())
            return current;
        // A folder that is no more (a renamed user, a home restored elsewhere): the file
        // of the name this program gives that sits in the library's folder is the one.
        if (!recorded.exists() && !recorded.isSymLink() && ownName(name) && QFileInfo(current).isFile())
            return current;
        return path;
    };
    int count = 0;
    for (DownloadedItem& item : items) {
        const QString filePath = repaired(item.filePath, downloadsFolder, &DownloadAddress::isDownloadFileName);
        // Thumbnails are repaired against the thumbnails folder; a record without one keeps none.
        const std::optional<QString> thumbnailPath = item.thumbnailPath
            ? std::optional<QString>(
                repaired(*item.thumbnailPath, thumbnailsFolder, &DownloadAddress::isThumbnailFileName))
            : std::nullopt;
        if (filePath == item.filePath && thumbnailPath == item.thumbnailPath)
            continue;
        qInfo().noquote() << kLogPrefix << "The record of" << quotedFileName(item.fileName)
                          << "now names its file in the library's folder as it is spelled now:"
                          << quotedFileName(filePath);
        item.filePath = filePath;
        item.thumbnailPath = thumbnailPath;
        ++count;
    }
    return count;
}

void DataManager::removeLeftoverDownloads(const QList<DownloadedItem>& items, DownloadJournal& journal,
                                          const QString& downloadsFolder, const QString& thumbnailsFolder)
{
    // With no leftovers the journal is left untouched.
    const QStringList leftovers = journal.leftovers();
    if (leftovers.isEmpty())
        return;
    // Compared as the files they are, whatever spelling of the folder led to them.
    QSet<QString> named;
    for (const DownloadedItem& item : items) {
        for (const QString& path : {item.filePath, item.thumbnailPath.value_or(QString())}) {
            // Missing files resolve to empty and are left out, so they protect nothing.
            const QString canonical = path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
            if (!canonical.isEmpty())
                named.insert(canonical);
        }
    }
    const QStringList folders{downloadsFolder, thumbnailsFolder};
    for (const QString& path : leftovers) {
        const QFileInfo entry(path);
        if (!entry.exists() && !entry.isSymLink())
            continue;
        const bool ownName = DownloadAddress::isDownloadFileName(entry.fileName())
            || DownloadAddress::isThumbnailFileName(entry.fileName());
        // A file still in flight for the journal, or one any record names, is kept.
        if (journal.isInFlight(path) || named.contains(entry.canonicalFilePath()))
            continue;
        // Removal needs all of these: a regular file, not a link, a name this program gives, and a
        // place directly in one of the two folders.
        if (!entry.isFile() || entry.isSymLink() || !ownName || !isInsideFolders(path, folders)) {
            qWarning().noquote() << kLogPrefix << "Not removing" << quotedFileName(path)
                                 << "- it is not a download file of the library's folders";
            continue;
        }
        if (QFile::remove(path))
            qInfo().noquote() << kLogPrefix
                              << "Removed a download no record names:" << quotedFileName(entry.fileName());
        else
            qWarning().noquote() << kLogPrefix
                                 << "Could not remove a download no record names:" << quotedFileName(entry.fileName());
    }
    // Every leftover leaves the journal here, whether removed, kept or refused, so the next start
    // does not judge it again.
    journal.dropLeftovers();
}

// Exact string comparison against both the shown list and the last saved one, so a file still
// named by either stays. An absent thumbnail never equals a path.
bool DataManager::isNamedByRecord(const QString& path) const
{
    const auto names = [&path](const DownloadedItem& d) { return d.filePath == path || d.thumbnailPath == path; };
    return std::any_of(m_downloadedItems.begin(), m_downloadedItems.end(), names)
        || std::any_of(m_downloadsOnDisk.begin(), m_downloadsOnDisk.end(), names);
}

// The choice is made on the main thread from the current lists; the worker only removes. Empty
// paths are ignored, and every other path leaves the journal, removed or not.
void DataManager::discardUnlistedFiles(const QStringList& paths)
{
    QStringList unlisted;
    QStringList settled;
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        settled << path;
        if (!isNamedByRecord(path))
            unlisted << path;
    }
    if (settled.isEmpty())
        return;
    const QStringList folders{m_downloadsFolderPath, m_thumbnailsFolderPath};
    const std::shared_ptr<DownloadJournal> journal = m_journal;
    m_scheduler.runInBackground([unlisted, settled, folders, journal] {
        for (const QString& path : unlisted) {
            const QFileInfo file(path);
            // The worker checks again that each path is a regular file directly in a library
            // folder before removing it.
            if (!file.isFile() || !isInsideFolders(path, folders))
                continue;
            if (QFile::remove(path))
                qInfo().noquote() << kLogPrefix << "Removed" << quotedFileName(file.fileName())
                                  << "- no record names it any more";
            else
                qWarning().noquote() << kLogPrefix << "Could not remove" << quotedFileName(file.fileName());
        }
        // Gone, or named by a saved record: nothing for the next start to look at.
        journal->remove(settled);
    });
}

// Only the journal changes; no file is touched.
void DataManager::settleJournal(const QStringList& paths)
{
    const std::shared_ptr<DownloadJournal> journal = m_journal;
    m_scheduler.runInBackground([journal, paths] { journal->remove(paths); });
}

// Item "abc" at key "hd" gives "abc_hd"; a photo and a video with the same id and key would share
// it.
QString DataManager::downloadIdFor(const WallpaperItem& item, const QString& resolution)
{
    return item.id + u'_' + resolution;
}

// Item "abc" at key "hd" gives "abc_hd.mp4" for a video and "abc_hd.jpg" for anything else,
// whatever format the server sent.
QString DataManager::fileNameFor(const WallpaperItem& item, const QString& resolution)
{
    return item.id + u'_' + resolution + (item.isVideo ? QStringLiteral(".mp4") : QStringLiteral(".jpg"));
}

} // namespace muralis
