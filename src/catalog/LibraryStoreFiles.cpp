// The library store's files: deleting a record's files, the start-up sweep of what
// an earlier run left, record paths under another spelling of the data folder, and
// thumbnails.
#include "catalog/LibraryStore.h"

#include "base/LogCategories.h"
#include "base/QuotedFileName.h"
#include "catalog/DownloadAddress.h"
#include "catalog/DownloadJournal.h"
#include "catalog/DownloadedMedia.h"
#include "catalog/FavoriteItem.h"
#include "platform/PictureLimits.h"
#include "platform/ScaledPictureRead.h"
#include "platform/Scheduler.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <algorithm>

namespace muralis {

// Deletion: the record leaves the list at once, the files follow on a worker, and the
// JSON file is written after them. A media file that cannot be removed brings its
// record back.
void LibraryStore::deleteDownloadedItem(const DownloadedItem& item)
{
    qCInfo(lcLibrary).noquote() << "Deleting the download" << quotedFileName(item.fileName);
    m_scheduler.runOnMain(this,
                          [this, item] { whenDownloadsLoaded([this, item] { removeItemThenDeleteFiles(item); }); });
}

void LibraryStore::removeItemThenDeleteFiles(const DownloadedItem& item)
{
    const auto found = std::find_if(m_downloadedItems.begin(), m_downloadedItems.end(),
                                    [&item](const DownloadedItem& d) { return d.id == item.id; });
    if (found == m_downloadedItems.end()) {
        qCDebug(lcLibrary).noquote() << "No record of" << quotedFileName(item.fileName) << "is listed any more";
    } else {
        m_downloadedItems.erase(found);
        emit downloadedItemsChanged();
    }
    // A download that finished meanwhile may have put a new file under the same name:
    // what a listed record names is never removed.
    DeletionPlan plan;
    plan.item = item;
    for (const DownloadedItem& listed : std::as_const(m_downloadedItems)) {
        plan.keepMedia = plan.keepMedia || listed.filePath == item.filePath;
        plan.keepThumbnail = plan.keepThumbnail || (item.thumbnailPath && listed.thumbnailPath == item.thumbnailPath);
    }
    plan.libraryFolders = {m_downloadsFolderPath, m_thumbnailsFolderPath};
    m_scheduler.runInBackground(
        this, [plan] { return deleteItemFiles(plan); },
        [this, item](bool deleted) {
            if (deleted)
                saveDownloadedItems([](const std::optional<FileProblem>&) {});
            else
                restoreItemAfterFailedDelete(item);
        });
}

bool LibraryStore::isInsideFolders(const QString& path, const QStringList& folders)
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

// Runs on a worker; false when the media file stays.
bool LibraryStore::deleteItemFiles(const DeletionPlan& plan)
{
    const DownloadedItem& item = plan.item;
    const QFileInfo media(item.filePath);
    const bool present = media.exists() || media.isSymLink();
    if (present && plan.keepMedia) {
        qCInfo(lcLibrary).noquote() << "Keeping" << quotedFileName(item.filePath) << "- a newer download uses it";
    } else if (present && !isInsideFolders(item.filePath, plan.libraryFolders)) {
        qCWarning(lcLibrary).noquote() << "Not deleting a file outside the library folders:"
                                       << quotedFileName(item.filePath);
    } else if (present && !(media.isFile() || media.isSymLink())) {
        qCWarning(lcLibrary).noquote() << "Not deleting something that is not a file:" << quotedFileName(item.filePath);
    } else if (present) {
        QFile file(item.filePath);
        if (!file.remove()) {
            qCWarning(lcLibrary).noquote()
                << "Cannot delete" << quotedFileName(item.filePath) << "-" << file.errorString();
            return false;
        }
        qCInfo(lcLibrary).noquote() << "Deleted" << quotedFileName(item.fileName);
    } else {
        qCInfo(lcLibrary).noquote() << "The file was already gone:" << quotedFileName(item.filePath);
    }
    deleteThumbnail(plan);
    return true;
}

// Runs on a worker, after the media file.
void LibraryStore::deleteThumbnail(const DeletionPlan& plan)
{
    const QString thumbnail = plan.item.thumbnailPath.value_or(QString());
    if (!thumbnail.isEmpty() && QFileInfo(thumbnail).isFile()) {
        if (plan.keepThumbnail) {
            qCInfo(lcLibrary).noquote() << "Keeping" << quotedFileName(thumbnail) << "- a newer download uses it";
        } else if (!isInsideFolders(thumbnail, plan.libraryFolders)) {
            qCWarning(lcLibrary).noquote()
                << "Not deleting a file outside the library folders:" << quotedFileName(thumbnail);
        } else {
            QFile file(thumbnail);
            if (file.remove())
                qCDebug(lcLibrary).noquote() << "Deleted the thumbnail" << quotedFileName(thumbnail);
            else
                qCWarning(lcLibrary).noquote()
                    << "Cannot delete the thumbnail" << quotedFileName(thumbnail) << "-" << file.errorString();
        }
    }
}

void LibraryStore::restoreItemAfterFailedDelete(const DownloadedItem& item)
{
    qCWarning(lcLibrary).noquote() << "The download" << quotedFileName(item.fileName)
                                   << "could not be deleted; its record stays";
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

int LibraryStore::repairRecordPaths(QList<DownloadedItem>& items, const QString& downloadsFolder,
                                    const QString& thumbnailsFolder)
{
    const auto repaired = [](const QString& path, const QString& folder, bool (*ownName)(const QString&)) {
        if (path.isEmpty() || QFileInfo(path).isRelative())
            return path;
        const QFileInfo recorded(path);
        const QString name = recorded.fileName();
        const QString current = QDir(folder).filePath(name);
        if (current == path)
            return path;
        // The same folder under another spelling: links resolved, the folders are one.
        const QString recordedFolder = QFileInfo(recorded.absolutePath()).canonicalFilePath();
        if (!recordedFolder.isEmpty() && recordedFolder == QFileInfo(folder).canonicalFilePath())
            return current;
        // A folder that is no more (a renamed user, a home restored elsewhere), or
        // another library whose files this one holds too (a home copied to another
        // disk, the old one still there): the file of the name this program gives that
        // sits in the library's folder is the one.
        if (ownName(name) && QFileInfo(current).isFile())
            return current;
        return path;
    };
    int count = 0;
    for (DownloadedItem& item : items) {
        const QString filePath = repaired(item.filePath, downloadsFolder, &DownloadAddress::isDownloadFileName);
        const std::optional<QString> thumbnailPath = item.thumbnailPath
            ? std::optional<QString>(
                repaired(*item.thumbnailPath, thumbnailsFolder, &DownloadAddress::isThumbnailFileName))
            : std::nullopt;
        if (filePath == item.filePath && thumbnailPath == item.thumbnailPath)
            continue;
        qCInfo(lcLibrary).noquote() << "The record of" << quotedFileName(item.fileName)
                                    << "now names its file in the library's folder as it is spelled now:"
                                    << quotedFileName(filePath);
        item.filePath = filePath;
        item.thumbnailPath = thumbnailPath;
        ++count;
    }
    return count;
}

void LibraryStore::removeLeftoverDownloads(const QList<DownloadedItem>& items, DownloadJournal& journal,
                                           const QString& downloadsFolder, const QString& thumbnailsFolder, bool whole)
{
    const QStringList leftovers = journal.leftovers();
    if (leftovers.isEmpty())
        return;
    // Compared as the files they are, whatever spelling of the folder led to them.
    QSet<QString> named;
    for (const DownloadedItem& item : items) {
        for (const QString& path : {item.filePath, item.thumbnailPath.value_or(QString())}) {
            const QString canonical = path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
            if (!canonical.isEmpty())
                named.insert(canonical);
        }
    }
    const QStringList folders{downloadsFolder, thumbnailsFolder};
    QStringList settled;
    for (const QString& path : leftovers) {
        const QFileInfo entry(path);
        const bool partial = DownloadJournal::isPartialFileName(entry.fileName());
        // A transfer's partial file is never a record's: it goes whatever the list holds.
        if (!partial && !whole)
            continue;
        settled << path;
        if (!entry.exists() && !entry.isSymLink())
            continue;
        const bool ownName = partial || DownloadAddress::isDownloadFileName(entry.fileName())
            || DownloadAddress::isThumbnailFileName(entry.fileName());
        if (journal.isInFlight(path) || named.contains(entry.canonicalFilePath()))
            continue;
        if (!entry.isFile() || entry.isSymLink() || !ownName || !isInsideFolders(path, folders)) {
            qCWarning(lcLibrary).noquote()
                << "Not removing" << quotedFileName(path) << "- it is not a download file of the library's folders";
            continue;
        }
        // A file put under the name since (the entry outlived a failed write) is the person's.
        if (!journal.stillNotes(path)) {
            qCWarning(lcLibrary).noquote()
                << "Not removing" << quotedFileName(path) << "- it is not the file the program placed there";
            continue;
        }
        if (QFile::remove(path))
            qCInfo(lcLibrary).noquote() << (partial ? "Removed the partial file of a download that did not end:"
                                                    : "Removed a download no record names:")
                                        << quotedFileName(entry.fileName());
        else
            qCWarning(lcLibrary).noquote()
                << "Could not remove a download no record names:" << quotedFileName(entry.fileName());
    }
    // Dealt with once; with a list that could not be read whole, the placed files wait
    // for a later start.
    if (whole)
        journal.dropLeftovers();
    else
        journal.remove(settled);
}

int LibraryStore::recoverUnlistedDownloads(QList<DownloadedItem>& items, const QString& downloadsFolder,
                                           const QString& thumbnailsFolder)
{
    QSet<QString> itemIds;
    QSet<QString> named;
    for (const DownloadedItem& item : std::as_const(items)) {
        itemIds.insert(item.wallpaper.id);
        named.insert(QFileInfo(item.filePath).fileName());
    }
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("((?:photo|video)_[0-9]+)_([a-z0-9]+)(?: \\([0-9]+\\))?\\.(?:jpg|mp4)")));
    // The newest file of each item no record names.
    QHash<QString, QFileInfo> newest;
    QDirIterator files(downloadsFolder, QDir::Files | QDir::NoSymLinks);
    while (files.hasNext()) {
        const QFileInfo file(files.next());
        const QString name = file.fileName();
        if (!DownloadAddress::isDownloadFileName(name) || named.contains(name) || file.isSymLink())
            continue;
        const QString itemId = pattern.match(name).captured(1);
        if (itemId.isEmpty() || itemIds.contains(itemId))
            continue;
        const auto found = newest.constFind(itemId);
        if (found == newest.constEnd() || found->lastModified() < file.lastModified())
            newest.insert(itemId, file);
    }
    QList<DownloadedItem> recovered;
    for (auto file = newest.cbegin(); file != newest.cend(); ++file) {
        DownloadedItem item;
        item.id = newRecordId();
        item.wallpaper.id = file.key();
        item.wallpaper.isVideo = file.key().startsWith(u"video_");
        item.fileName = file->fileName();
        item.filePath = QDir(downloadsFolder).filePath(item.fileName);
        item.resolution = pattern.match(item.fileName).captured(2);
        item.downloadDate = file->lastModified().toUTC();
        item.fileSize = file->size();
        const QString thumbnail = QDir(thumbnailsFolder).filePath(QStringLiteral("thumb_") + file.key() + u".jpg");
        if (!item.wallpaper.isVideo && QFileInfo(thumbnail).isFile() && !QFileInfo(thumbnail).isSymLink())
            item.thumbnailPath = thumbnail;
        qCInfo(lcLibrary).noquote() << "Found again in the downloads folder:" << quotedFileName(item.fileName);
        recovered << item;
    }
    items << recovered;
    std::stable_sort(items.begin(), items.end(),
                     [](const DownloadedItem& a, const DownloadedItem& b) { return a.downloadDate > b.downloadDate; });
    return int(recovered.size());
}

void LibraryStore::measureKeptFiles(QList<DownloadedItem>& items, MediaProbe& probe)
{
    for (DownloadedItem& item : items)
        if (!item.pixelSize && QFileInfo(item.filePath).isFile())
            item.pixelSize = DownloadedMedia::pixelSize(item.filePath, item.wallpaper.isVideo, probe);
}

bool LibraryStore::isNamedByRecord(const QString& path) const
{
    const auto names = [&path](const DownloadedItem& d) { return d.filePath == path || d.thumbnailPath == path; };
    return std::any_of(m_downloadedItems.begin(), m_downloadedItems.end(), names)
        || std::any_of(m_downloadsOnDisk.begin(), m_downloadsOnDisk.end(), names);
}

void LibraryStore::discardUnlistedFiles(const QStringList& paths, Discard which)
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
    m_scheduler.runInBackground([unlisted, settled, folders, journal, which] {
        for (const QString& path : unlisted) {
            const QFileInfo file(path);
            if (!file.isFile() || !isInsideFolders(path, folders))
                continue;
            if (which == Discard::placed && !journal->stillNotes(path)) {
                qCWarning(lcLibrary).noquote()
                    << "Keeping" << quotedFileName(file.fileName()) << "- the journal does not say it was placed";
                continue;
            }
            if (QFile::remove(path))
                qCInfo(lcLibrary).noquote()
                    << "Removed" << quotedFileName(file.fileName()) << "- no record names it any more";
            else
                qCWarning(lcLibrary).noquote() << "Could not remove" << quotedFileName(file.fileName());
        }
        // Gone, or named by a saved record: nothing for the next start to look at.
        journal->remove(settled);
    });
}

void LibraryStore::settleJournal(const QStringList& paths)
{
    const std::shared_ptr<DownloadJournal> journal = m_journal;
    m_scheduler.runInBackground([journal, paths] { journal->remove(paths); });
}

std::optional<QString> LibraryStore::generateThumbnail(const QString& imagePath, const QString& thumbnailPath)
{
    const std::unique_ptr<QFile> source = PictureLimits::stoppableFile(imagePath);
    QImageReader reader(source.get());
    if (!reader.canRead() || !PictureLimits::allows(reader, lcLibrary))
        return std::nullopt;
    // Decoded straight at the thumbnail's size: the whole photo, stretched.
    QImage image = readScaledPicture(reader, ThumbnailSize);
    if (image.isNull())
        return std::nullopt;
    if (image.size() != ThumbnailSize)
        image = image.scaled(ThumbnailSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QDir().mkpath(QFileInfo(thumbnailPath).absolutePath());
    QSaveFile file(thumbnailPath);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "JPEG", ThumbnailQuality) || !file.commit()) {
        qCWarning(lcLibrary).noquote() << "Could not write the thumbnail" << quotedFileName(thumbnailPath);
        return std::nullopt;
    }
    return thumbnailPath;
}

} // namespace muralis
