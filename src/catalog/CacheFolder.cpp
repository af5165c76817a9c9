/*
 * Manages the media cache's folders. It creates them on construction, then sweeps old entries at
 * once and again every SweepInterval, each sweep re-arming the next through the Scheduler.
 * Measuring, clearing and sweeping do their disk work on a worker through runInBackground, using
 * only copied folder lists and values. Results come back through callbacks or the cleanupFinished
 * and cacheChanged signals. Clearing covers the cache folder and the update cache, subfolders
 * included. The sweep looks only at the direct entries of the three inner folders and removes a
 * whole subfolder at once.
 */
#include "catalog/CacheFolder.h"

#include "base/LogCategories.h"
#include "base/QuotedFileName.h"
#include "catalog/DownloadTransfer.h"
#include "catalog/UpdateManager.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace muralis {

namespace {

// Uses the creation time where the file system records one, else the last modification; an invalid
// result makes the sweep skip the entry.
QDateTime entryDate(const QFileInfo& info)
{
    const QDateTime birth = info.birthTime();
    return birth.isValid() ? birth : info.lastModified();
}

// The regular files inside `folder` and its subfolders, never reached through a link.
QFileInfoList regularFilesIn(const QString& folder)
{
    QFileInfoList files;
    const QFileInfo root(folder);
    // An empty name, a non-folder or a link to a folder yields nothing, so a link standing in for
    // the cache never leads outside it.
    if (folder.isEmpty() || !root.isDir() || root.isSymLink())
        return files;
    // Folders are listed so the iteration descends into them, and without FollowSymlinks a linked
    // folder is not entered.
    QDirIterator entries(folder, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo entry = entries.fileInfo();
        if (entry.isFile() && !entry.isSymLink())
            files << entry;
    }
    return files;
}

} // namespace

CacheFolder::CacheFolder(const QString& dataFolder, Scheduler& scheduler, CleanupFrequency cleanupFrequency,
                         WritesUnderway writesUnderway, QObject* parent)
    : QObject(parent)
    , m_cacheDirectory(QDir(dataFolder).filePath(QLatin1String(CacheFolderName)))
    , m_thumbnailCacheDirectory(QDir(m_cacheDirectory).filePath(QLatin1String(ThumbnailFolderName)))
    , m_videoCacheDirectory(QDir(m_cacheDirectory).filePath(QLatin1String(VideoFolderName)))
    , m_dataCacheDirectory(QDir(m_cacheDirectory).filePath(QLatin1String(DataFolderName)))
    , m_updateCacheDirectory(QDir(dataFolder).filePath(QLatin1String(UpdateManager::CacheFolderName)))
    , m_scheduler(scheduler)
    , m_cleanupFrequency(std::move(cleanupFrequency))
    , m_writesUnderway(std::move(writesUnderway))
{
    // Folders come first, then the first sweep, which also arms the daily repeat; the update cache
    // folder is not created here.
    createCacheDirectories();
    scheduleCleanup();
}

CacheFolder::~CacheFolder() = default;

void CacheFolder::createCacheDirectories()
{
    for (const QString& folder :
         {m_cacheDirectory, m_thumbnailCacheDirectory, m_videoCacheDirectory, m_dataCacheDirectory}) {
        if (!QFileInfo::exists(folder))
            QDir().mkpath(folder);
    }
}

// --- Size and clearing ------------------------------------------------------

QStringList CacheFolder::clearableFolders() const
{
    return {m_cacheDirectory, m_updateCacheDirectory};
}

qint64 CacheFolder::folderBytes(const QStringList& folders)
{
    qint64 total = 0;
    for (const QString& folder : folders)
        for (const QFileInfo& file : regularFilesIn(folder))
            total += file.size();
    return total;
}

qint64 CacheFolder::clearFolders(const QStringList& folders, bool keepPartial)
{
    // Made here: this runs on a worker.
    const QRegularExpression partial(
        QRegularExpression::wildcardToRegularExpression(DownloadTransfer::partialFilePattern()));
    qint64 freed = 0;
    for (const QString& folder : folders) {
        for (const QFileInfo& file : regularFilesIn(folder)) {
            // Files matching the download's partial-file pattern are spared, so a transfer under
            // way keeps its file.
            if (keepPartial && partial.match(file.fileName()).hasMatch())
                continue;
            // The size is read before removal, and only files actually removed add to the bytes
            // freed.
            const qint64 size = file.size();
            if (QFile::remove(file.absoluteFilePath()))
                freed += size;
            else
                qCWarning(lcLibrary).noquote() << "Cannot delete the cached file" << quotedFileName(file.fileName());
        }
    }
    return freed;
}

void CacheFolder::measureCache(QObject* context, std::function<void(qint64)> done)
{
    // The folder list is captured by value, so the worker reads no member of this object.
    m_scheduler.runInBackground(
        context, [folders = clearableFolders()] { return folderBytes(folders); }, std::move(done));
}

void CacheFolder::clearCache(QObject* context, std::function<void(qint64)> done)
{
    // What memory holds would otherwise show again what the disk no longer has.
    emit clearing();
    // Without a writes-underway function, nothing is kept.
    const bool keepPartial = m_writesUnderway && m_writesUnderway();
    qCInfo(lcLibrary).noquote() << "Clearing the cache";
    m_scheduler.runInBackground(
        context, [folders = clearableFolders(), keepPartial] { return clearFolders(folders, keepPartial); },
        std::move(done));
}

// --- Sweep ------------------------------------------------------------------

void CacheFolder::scheduleCleanup()
{
    sweepExpiredFiles();
    m_nextSweep.cancel();
    // Cancelling first keeps at most one pending sweep.
    m_nextSweep = m_scheduler.runLater(SweepInterval, this, [this] { scheduleCleanup(); });
}

std::optional<qint64> CacheFolder::cleanupAgeSeconds(CacheCleanupFrequency frequency)
{
    switch (frequency) {
    case CacheCleanupFrequency::never:
        return std::nullopt;
    case CacheCleanupFrequency::daily:
        return DayInSeconds;
    case CacheCleanupFrequency::weekly:
        return ExpiryAgeSeconds;
    case CacheCleanupFrequency::monthly:
        return MonthInSeconds;
    }
    // Reached only for a value outside the enum; it falls back to a week.
    return ExpiryAgeSeconds;
}

void CacheFolder::sweepExpiredFiles()
{
    // Without a frequency function, the sweep uses the weekly age of 604,800 seconds.
    const CacheCleanupFrequency frequency = m_cleanupFrequency ? m_cleanupFrequency() : CacheCleanupFrequency::weekly;
    const std::optional<qint64> age = cleanupAgeSeconds(frequency);
    if (!age) {
        qCInfo(lcLibrary).noquote() << "Cache cleanup is off: nothing is swept";
        return;
    }
    const QStringList folders{m_thumbnailCacheDirectory, m_videoCacheDirectory, m_dataCacheDirectory};
    // The time is read once, here, so the worker compares every entry against the same moment.
    const QDateTime now = m_scheduler.now();
    const qint64 maxAge = *age;
    m_scheduler.runInBackground(
        this, [folders, now, maxAge] { return cleanupExpiredFiles(folders, now, maxAge); },
        [this](int removed) {
            // cleanupFinished goes out even when nothing was removed; cacheChanged only when
            // something was.
            emit cleanupFinished(removed);
            if (removed > 0)
                emit cacheChanged();
        });
}

int CacheFolder::cleanupExpiredFiles(const QStringList& folders, const QDateTime& now, qint64 maxAgeSeconds)
{
    int removed = 0;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        if (!dir.exists())
            continue;
        const QFileInfoList entries
            = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries) {
            const QDateTime created = entryDate(entry);
            // An entry exactly maxAge old stays: with a week, 604,800,000 ms apart is kept and one
            // millisecond more is removed.
            if (!created.isValid() || created.msecsTo(now) <= maxAgeSeconds * 1000)
                continue;
            bool ok = false;
            // A real folder goes whole and counts as one entry; a link to a folder is removed as a
            // link.
            if (entry.isDir() && !entry.isSymLink())
                ok = QDir(entry.filePath()).removeRecursively();
            else
                ok = QFile::remove(entry.filePath()); // a link goes, never what it points at
            if (ok)
                ++removed;
        }
    }
    return removed;
}

} // namespace muralis
