/*
 * Keeps catalogue thumbnails in a count-limited, mutex-guarded memory cache and as JPEG files
 * under per-kind cache folders, and sweeps old cache files. A thumbnail request looks in memory
 * first, then decodes the file in the background, then downloads from the item's address.
 * Concurrent requests for one id share a single entry in m_thumbnailFetches, and every completion
 * in it runs when finishThumbnailFetch takes that entry. Preloading decodes the disk files in one
 * background batch, then feeds the misses through a shared PreloadGate whose slots stay held for
 * PreloadSlotHoldMs after each request starts. The constructor creates the folders and runs the
 * first sweep, which reschedules itself every SweepInterval.
 */
#include "catalog/CacheManager.h"

#include "catalog/AnswerLimits.h"
#include "catalog/DownloadAddress.h"
#include "catalog/HttpFetch.h"
#include "catalog/UpdateManager.h"
#include "catalog/UrlPolicy.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "core/SharedInstance.h"
#include "platform/LogCategories.h"
#include "platform/PictureLimits.h"
#include "platform/Places.h"
#include "platform/ScaledPictureRead.h"
#include "platform/Scheduler.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>

#include <algorithm>
#include <deque>

namespace muralis {

namespace {

constexpr auto kThumbnailPrefix = "thumb_";
constexpr auto kVideoPrefix = "video_";
constexpr auto kJpegSuffix = ".jpg";
constexpr auto kVideoSuffix = ".mp4";
// Returns null when PictureLimits refuses the reader. A picture whose reported size exceeds
// MaxDecodedThumbnailSide on either side is decoded scaled to fit that square with its aspect
// kept, e.g. 4096x1024 becomes 2048x512. An invalid (unknown) size skips the scaling.
QImage decodeImage(QImageReader& reader)
{
    if (!PictureLimits::allows(reader, lcLibrary))
        return {};
    const QSize size = reader.size();
    if (size.isValid()
        && (size.width() > CacheManager::MaxDecodedThumbnailSide
            || size.height() > CacheManager::MaxDecodedThumbnailSide)) {
        const int side = CacheManager::MaxDecodedThumbnailSide;
        return readScaledPicture(reader, size.scaled(side, side, Qt::KeepAspectRatio));
    }
    return readScaledPicture(reader);
}

QImage decodeBytes(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    // The reader is declared after the buffer, so it is destroyed first and never outlives the
    // device it reads.
    const std::unique_ptr<QIODevice> buffer = PictureLimits::stoppableBuffer(bytes);
    QImageReader reader(buffer.get());
    return decodeImage(reader);
}

QImage decodeFile(const QString& path)
{
    // An empty path (a non-catalogue id, per thumbnailFile) or a missing file gives a null image
    // without opening a reader.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    QImageReader reader(path);
    return decodeImage(reader);
}

QDateTime entryDate(const QFileInfo& info)
{
    // Not every file system records a birth time, so the modification time stands in when it is
    // invalid.
    const QDateTime birth = info.birthTime();
    return birth.isValid() ? birth : info.lastModified();
}

// The thumbnail address of an item when it is one the program fetches, else empty.
QUrl thumbnailAddress(const WallpaperItem& item)
{
    // Parsed strictly after trimming; an empty result tells callers there is nothing to fetch.
    const QUrl url(item.thumbnailUrl.trimmed(), QUrl::StrictMode);
    return UrlPolicy::isFetchable(url) ? url : QUrl();
}

} // namespace

// One call of preloadThumbnails: the items waiting and the free request slots.
struct CacheManager::PreloadGate {
    // Disk misses, in request order, still to be fetched.
    std::deque<WallpaperItem> waiting;
    // Set to max(1, count) by preloadThumbnails. The gate is shared through shared_ptr so the
    // delayed slot releases keep it alive.
    int freeSlots = 1;
};

CacheManager& CacheManager::shared()
{
    return SharedInstance<CacheManager>::get("CacheManager");
}

CacheManager::CacheManager(const QString& documentsFolder, Scheduler& scheduler, GlobalNotificationManager& notices,
                           CleanupFrequency cleanupFrequency, QObject* parent)
    : QObject(parent)
    , m_cacheDirectory(QDir(documentsFolder).filePath(QLatin1String(CacheFolderName)))
    , m_thumbnailCacheDirectory(QDir(m_cacheDirectory).filePath(QLatin1String(ThumbnailFolderName)))
    , m_videoCacheDirectory(QDir(m_cacheDirectory).filePath(QLatin1String(VideoFolderName)))
    , m_dataCacheDirectory(QDir(m_cacheDirectory).filePath(QLatin1String(DataFolderName)))
    , m_updateCacheDirectory(QDir(documentsFolder).filePath(QLatin1String(UpdateManager::CacheFolderName)))
    , m_scheduler(scheduler)
    , m_notices(notices)
    , m_cleanupFrequency(std::move(cleanupFrequency))
{
    // Registered so these types can travel through queued signal connections.
    qRegisterMetaType<DownloadTransfer::Outcome>();
    qRegisterMetaType<DownloadProgress>();
    // Entries carry no cost of their own: the limits count entries.
    m_imageCache.setMaxCost(ImageCacheCountLimit);
    m_videoPlayerCache.setMaxCost(VideoPlayerCacheCountLimit);
    // The folders exist before the first sweep, which scheduleCleanup runs at once.
    createCacheDirectories();
    scheduleCleanup();
}

void CacheManager::releaseMemory()
{
    {
        QMutexLocker lock(&m_imageMutex);
        // Cleared under the mutex because other threads read the image cache through
        // memoryThumbnail; the player cache is main-thread only and takes no lock.
        m_imageCache.clear();
    }
    m_videoPlayerCache.clear();
}

CacheManager::~CacheManager()
{
    endPreviewTransfers();
}

void CacheManager::createCacheDirectories()
{
    for (const QString& folder :
         {m_cacheDirectory, m_thumbnailCacheDirectory, m_videoCacheDirectory, m_dataCacheDirectory}) {
        if (!QFileInfo::exists(folder))
            QDir().mkpath(folder);
    }
}

QString CacheManager::thumbnailKey(const QString& itemId)
{
    // The memory key accepts any id, unlike the file path, so items without a file path can still
    // be kept in memory.
    return QLatin1String(kThumbnailPrefix) + itemId;
}

QString CacheManager::videoKey(const QString& itemId, const QString& resolution)
{
    // For example, id "x" and resolution "r" give "video_x_r".
    return QLatin1String(kVideoPrefix) + itemId + u'_' + resolution;
}

QString CacheManager::thumbnailFile(const QString& itemId) const
{
    if (!DownloadAddress::isCatalogueId(itemId))
        return {};
    return Places::child(m_thumbnailCacheDirectory, itemId + QLatin1String(kJpegSuffix));
}

QString CacheManager::videoFile(const QString& itemId, const QString& resolution) const
{
    if (!DownloadAddress::isCatalogueId(itemId) || !DownloadAddress::isResolutionKey(resolution))
        return {};
    return Places::child(m_videoCacheDirectory, itemId + u'_' + resolution + QLatin1String(kVideoSuffix));
}

// --- Thumbnails -------------------------------------------------------------

QImage CacheManager::memoryThumbnail(const WallpaperItem& item) const
{
    QMutexLocker lock(&m_imageMutex);
    // QCache owns the object and may delete it on a later insert, so the image is copied out while
    // the lock is held.
    const QImage* hit = m_imageCache.object(thumbnailKey(item.id));
    return hit ? *hit : QImage();
}

QImage CacheManager::cachedThumbnail(const WallpaperItem& item)
{
    const QImage inMemory = memoryThumbnail(item);
    if (!inMemory.isNull())
        return inMemory;
    // The decode runs without the lock, so two threads may both decode; the later insert replaces
    // the earlier entry with the same key.
    const QImage fromDisk = decodeFile(thumbnailFile(item.id));
    if (fromDisk.isNull())
        return {};
    QMutexLocker lock(&m_imageMutex);
    // Each entry costs 1, so the cache holds at most ImageCacheCountLimit images.
    m_imageCache.insert(thumbnailKey(item.id), new QImage(fromDisk), 1);
    return fromDisk;
}

void CacheManager::cacheThumbnail(const QImage& image, const WallpaperItem& item)
{
    // Null images are neither kept nor written.
    if (image.isNull())
        return;
    keepInMemory(image, item);
    saveThumbnailToDisk(image, item.id);
}

void CacheManager::keepInMemory(const QImage& image, const WallpaperItem& item)
{
    QMutexLocker lock(&m_imageMutex);
    m_imageCache.insert(thumbnailKey(item.id), new QImage(image), 1);
}

void CacheManager::saveThumbnailToDisk(const QImage& image, const QString& itemId)
{
    const QString path = thumbnailFile(itemId);
    if (path.isEmpty())
        return;
    // The image and path are captured by value for the background write; the result callback emits
    // its signals only after a committed write.
    m_scheduler.runInBackground(
        this,
        [image, path] {
            // Written whole or not at all, so a reader never sees half a picture.
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return false;
            QImageWriter writer(&file, "jpeg");
            writer.setQuality(ThumbnailJpegQuality);
            // JPEG stores no alpha channel, so the image is converted before writing.
            const QImage opaque = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_RGB32) : image;
            // Without commit, QSaveFile discards its temporary file, and any previous thumbnail
            // file stays as it was.
            return writer.write(opaque) && file.commit();
        },
        [this, itemId](bool saved) {
            if (saved) {
                emit thumbnailSaved(itemId);
                emit cacheChanged();
            }
        });
}

bool CacheManager::joinThumbnailFetch(const QString& itemId, ThumbnailCompletion& done)
{
    const auto running = m_thumbnailFetches.find(itemId);
    if (running == m_thumbnailFetches.end())
        return false;
    // `done` is moved only when it joins; on false the caller still owns it.
    running->append(std::move(done));
    return true;
}

void CacheManager::finishThumbnailFetch(const QString& itemId, const QImage& image)
{
    // Taken first: a completion may ask for the same thumbnail again.
    const QList<ThumbnailCompletion> waiting = m_thumbnailFetches.take(itemId);
    // Every waiter gets the same image, a null one when the fetch failed.
    for (const ThumbnailCompletion& done : waiting)
        done(image);
}

void CacheManager::downloadThumbnail(const WallpaperItem& item, ThumbnailCompletion done)
{
    if (joinThumbnailFetch(item.id, done))
        return;
    // A fetch that ended since the caller looked has filled memory.
    const QImage inMemory = memoryThumbnail(item);
    if (!inMemory.isNull()) {
        done(inMemory);
        return;
    }
    // A non-fetchable item is answered with null here and leaves no entry in m_thumbnailFetches.
    const QUrl url = thumbnailAddress(item);
    if (url.isEmpty()) {
        done({});
        return;
    }
    // The entry is registered before the request starts, so calls made while it runs join it.
    m_thumbnailFetches.insert(item.id, {std::move(done)});
    QNetworkRequest request(url);
    request.setTransferTimeout(0); // the scheduler keeps the time-out
    QPointer<CacheManager> self(this);
    HttpFetch::get(m_network, m_scheduler, request, std::chrono::milliseconds(ThumbnailRequestTimeoutMs),
                   AnswerLimits::PhotoBytes, this, [self, item](const HttpResult& result) {
                       // If the manager is gone, nothing more happens and the waiting completions
                       // never run.
                       if (!self)
                           return;
                       // A failed request still finishes the entry, so its waiters get null
                       // instead of waiting forever.
                       if (!result.ok()) {
                           self->finishThumbnailFetch(item.id, {});
                           return;
                       }
                       // The body is decoded off this thread. cacheThumbnail ignores a null image,
                       // so an undecodable answer reaches the waiters as null without being
                       // cached.
                       self->m_scheduler.runInBackground(
                           self, [body = result.body] { return decodeBytes(body); },
                           [self, item](QImage image) {
                               self->cacheThumbnail(image, item);
                               self->finishThumbnailFetch(item.id, image);
                           });
                   });
}

void CacheManager::loadThumbnail(const WallpaperItem& item, QObject* context, ThumbnailCompletion completion)
{
    const QImage inMemory = memoryThumbnail(item);
    if (!inMemory.isNull()) {
        completion(inMemory);
        return;
    }
    // hasContext separates "no context given" (always deliver) from "context destroyed" (the guard
    // is null, so drop the image).
    const bool hasContext = context != nullptr;
    QPointer<QObject> contextGuard(context);
    ThumbnailCompletion deliver = [hasContext, contextGuard, completion = std::move(completion)](const QImage& image) {
        if (!hasContext || contextGuard)
            completion(image);
    };
    // Already on its way: this request waits for the same answer.
    if (joinThumbnailFetch(item.id, deliver))
        return;
    // The path is computed here; an empty one decodes to null and leads on to a download.
    // downloadThumbnail joins any fetch that began meanwhile.
    m_scheduler.runInBackground(
        this, [path = thumbnailFile(item.id)] { return decodeFile(path); },
        [this, item, deliver](QImage fromDisk) {
            if (fromDisk.isNull()) {
                downloadThumbnail(item, deliver);
                return;
            }
            keepInMemory(fromDisk, item);
            deliver(fromDisk);
        });
}

void CacheManager::preloadThumbnails(const QList<WallpaperItem>& items, int count)
{
    QList<WallpaperItem> missing;
    for (const WallpaperItem& item : items) {
        // Items already in memory or being fetched are skipped.
        if (!m_thumbnailFetches.contains(item.id) && memoryThumbnail(item).isNull())
            missing.append(item);
    }
    if (missing.isEmpty())
        return;
    auto gate = std::make_shared<PreloadGate>();
    gate->freeSlots = std::max(1, count);
    // The disk is looked at off the main thread; what it lacks is fetched.
    struct Look {
        WallpaperItem item;
        QString path;
        QImage fromDisk;
    };
    QList<Look> looks;
    for (const WallpaperItem& item : std::as_const(missing))
        looks.append({item, thumbnailFile(item.id), {}});
    m_scheduler.runInBackground(
        this,
        [looks]() mutable {
            for (Look& look : looks)
                look.fromDisk = decodeFile(look.path);
            return looks;
        },
        [this, gate](QList<Look> looked) {
            for (const Look& look : std::as_const(looked)) {
                // Disk hits are only put into memory; their files are not written again.
                if (look.fromDisk.isNull())
                    gate->waiting.push_back(look.item);
                else
                    keepInMemory(look.fromDisk, look.item);
            }
            pumpPreloadGate(gate);
        });
}

void CacheManager::pumpPreloadGate(const std::shared_ptr<PreloadGate>& gate)
{
    // Slots limit the rate, not concurrency: a slot comes back PreloadSlotHoldMs after its request
    // starts, whether or not it finished. With count 2 and five fetchable items, two start now,
    // two about 100 ms later and the last about 200 ms later.
    while (gate->freeSlots > 0 && !gate->waiting.empty()) {
        const WallpaperItem item = gate->waiting.front();
        gate->waiting.pop_front();
        // Nothing to fetch, or a fetch of it already runs: the slot is free again at once.
        if (thumbnailAddress(item).isEmpty() || m_thumbnailFetches.contains(item.id) || !memoryThumbnail(item).isNull())
            continue;
        --gate->freeSlots;
        emit preloadRequestStarted(item.id);
        // The completion is empty: the image reaches memory and disk through cacheThumbnail inside
        // downloadThumbnail.
        downloadThumbnail(item, [](const QImage&) {});
        m_scheduler.runLater(std::chrono::milliseconds(PreloadSlotHoldMs), this, [this, gate] {
            ++gate->freeSlots;
            pumpPreloadGate(gate);
        });
    }
}

// --- Sweep ------------------------------------------------------------------

void CacheManager::scheduleCleanup()
{
    sweepExpiredFiles();
    // Cancelling first means a repeat call, such as after a frequency change, restarts the
    // day-long wait instead of adding a second timer.
    m_nextSweep.cancel();
    m_nextSweep = m_scheduler.runLater(SweepInterval, this, [this] { scheduleCleanup(); });
}

std::optional<qint64> CacheManager::cleanupAgeSeconds(CacheCleanupFrequency frequency)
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
    // Reached only for a value outside the listed cases.
    return ExpiryAgeSeconds;
}

void CacheManager::sweepExpiredFiles()
{
    // Without a setting callback, the weekly age applies.
    const CacheCleanupFrequency frequency = m_cleanupFrequency ? m_cleanupFrequency() : CacheCleanupFrequency::weekly;
    const std::optional<qint64> age = cleanupAgeSeconds(frequency);
    if (!age) {
        qCInfo(lcLibrary).noquote() << "Cache cleanup is off: nothing is swept";
        return;
    }
    const QStringList folders{m_thumbnailCacheDirectory, m_videoCacheDirectory, m_dataCacheDirectory};
    // The moment is taken once here, so the worker judges every file against the same time.
    const QDateTime now = m_scheduler.now();
    const qint64 maxAge = *age;
    m_scheduler.runInBackground(
        this, [folders, now, maxAge] { return cleanupExpiredFiles(folders, now, maxAge); },
        [this](int removed) {
            emit cleanupFinished(removed);
            if (removed > 0)
                emit cacheChanged();
        });
}

// Static and touches no members, so it can run on a worker thread.
int CacheManager::cleanupExpiredFiles(const QStringList& folders, const QDateTime& now, qint64 maxAgeSeconds)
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
            // Entries without a valid date, entries dated in the future and entries exactly at the
            // limit are kept. Weekly gives 604,800,000 ms, so a file 7 days plus 1 ms old is
            // removed.
            if (!created.isValid() || created.msecsTo(now) <= maxAgeSeconds * 1000)
                continue;
            bool ok = false;
            // Only a real directory is removed recursively; a link to a directory is removed as a
            // file.
            if (entry.isDir() && !entry.isSymLink())
                ok = QDir(entry.filePath()).removeRecursively();
            else
                ok = QFile::remove(entry.filePath()); // a link goes, never what it points at
            // The count is of entries removed, so a removed folder counts once however many files
            // it held.
            if (ok)
                ++removed;
        }
    }
    return removed;
}

} // namespace muralis
