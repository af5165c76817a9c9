/*
 * Keeps catalogue thumbnails in a mutex-guarded memory cache of at most 100 entries and as JPEG
 * files, and fetches missing ones over the network. loadThumbnail tries memory, then a background
 * file decode, then downloadThumbnail. Each download is recorded in m_thumbnailFetches, so later
 * requests for the same id join it and every waiter gets the one answer from finishThumbnailFetch.
 * A decoded download goes to memory at once and to disk through a background whole-file write.
 * preloadThumbnails checks the disk in one batch and feeds what is missing through a shared
 * PreloadGate that limits how fast downloads start.
 */
#include "catalog/ThumbnailCache.h"

#include "base/LogCategories.h"
#include "catalog/AnswerLimits.h"
#include "catalog/CacheFolder.h"
#include "catalog/DownloadAddress.h"
#include "catalog/HttpFetch.h"
#include "catalog/UrlPolicy.h"
#include "platform/PictureLimits.h"
#include "platform/Places.h"
#include "platform/ScaledPictureRead.h"
#include "platform/Scheduler.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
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
constexpr auto kJpegSuffix = ".jpg";

QImage decodeImage(QImageReader& reader)
{
    // Pictures PictureLimits refuses come back as a null image.
    if (!PictureLimits::allows(reader, lcLibrary))
        return {};
    const QSize size = reader.size();
    // An invalid size, when the reader cannot tell it in advance, skips the scaling and reads at
    // full size.
    if (size.isValid()
        && (size.width() > ThumbnailCache::MaxDecodedThumbnailSide
            || size.height() > ThumbnailCache::MaxDecodedThumbnailSide)) {
        const int side = ThumbnailCache::MaxDecodedThumbnailSide;
        // Keeps the aspect ratio inside a 2048 square: 4000x3000 is read as 2048x1536.
        return readScaledPicture(reader, size.scaled(side, side, Qt::KeepAspectRatio));
    }
    return readScaledPicture(reader);
}

QImage decodeBytes(const QByteArray& bytes)
{
    // Empty bytes give a null image without building a reader.
    if (bytes.isEmpty())
        return {};
    const std::unique_ptr<QIODevice> buffer = PictureLimits::stoppableBuffer(bytes);
    QImageReader reader(buffer.get());
    return decodeImage(reader);
}

QImage decodeFile(const QString& path)
{
    // thumbnailFile gives an empty path for non-catalogue ids, so those never touch the disk.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    const std::unique_ptr<QFile> file = PictureLimits::stoppableFile(path);
    QImageReader reader(file.get());
    return decodeImage(reader);
}

// The thumbnail address of an item when it is one the program fetches, else empty.
QUrl thumbnailAddress(const WallpaperItem& item)
{
    const QUrl url(item.thumbnailUrl.trimmed(), QUrl::StrictMode);
    return UrlPolicy::isFetchable(url) ? url : QUrl();
}

} // namespace

// One call of preloadThumbnails: the items waiting and the free request slots.
struct ThumbnailCache::PreloadGate {
    // Items whose file was missing, taken one at a time by pumpPreloadGate.
    std::deque<WallpaperItem> waiting;
    // Set to at least 1 by preloadThumbnails, lowered per started request and raised again by its
    // timer.
    int freeSlots = 1;
};

ThumbnailCache::ThumbnailCache(CacheFolder& folder, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_folder(folder)
    , m_scheduler(scheduler)
{
    // Entries carry no cost of their own: the limit counts entries.
    m_imageCache.setMaxCost(ImageCacheCountLimit);
    // Clearing the cache folder drops the memory entries as well.
    connect(&m_folder, &CacheFolder::clearing, this, &ThumbnailCache::releaseMemory);
}

ThumbnailCache::~ThumbnailCache() = default;

void ThumbnailCache::releaseMemory()
{
    // The mutex exists because memoryThumbnail may run on any thread.
    QMutexLocker lock(&m_imageMutex);
    m_imageCache.clear();
}

QString ThumbnailCache::thumbnailKey(const QString& itemId)
{
    // Every id has a memory key, even one that has no file.
    return QLatin1String(kThumbnailPrefix) + itemId;
}

QString ThumbnailCache::thumbnailFile(const QString& itemId) const
{
    if (!DownloadAddress::isCatalogueId(itemId))
        return {};
    // The file is named after the id, e.g. "photo_12.jpg".
    return Places::child(m_folder.thumbnailCacheDirectory(), itemId + QLatin1String(kJpegSuffix));
}

QImage ThumbnailCache::memoryThumbnail(const WallpaperItem& item) const
{
    QMutexLocker lock(&m_imageMutex);
    const QImage* hit = m_imageCache.object(thumbnailKey(item.id));
    return hit ? *hit : QImage();
}

QImage ThumbnailCache::cachedThumbnail(const WallpaperItem& item)
{
    const QImage inMemory = memoryThumbnail(item);
    if (!inMemory.isNull())
        return inMemory;
    const QImage fromDisk = decodeFile(thumbnailFile(item.id));
    if (fromDisk.isNull())
        return {};
    QMutexLocker lock(&m_imageMutex);
    // Cost 1 per entry, so the cache holds at most ImageCacheCountLimit images; QCache owns and
    // deletes the evicted copy.
    m_imageCache.insert(thumbnailKey(item.id), new QImage(fromDisk), 1);
    return fromDisk;
}

void ThumbnailCache::cacheThumbnail(const QImage& image, const WallpaperItem& item)
{
    // A null image is neither kept nor written.
    if (image.isNull())
        return;
    keepInMemory(image, item);
    saveThumbnailToDisk(image, item.id);
}

void ThumbnailCache::keepInMemory(const QImage& image, const WallpaperItem& item)
{
    QMutexLocker lock(&m_imageMutex);
    m_imageCache.insert(thumbnailKey(item.id), new QImage(image), 1);
}

void ThumbnailCache::saveThumbnailToDisk(const QImage& image, const QString& itemId)
{
    const QString path = thumbnailFile(itemId);
    if (path.isEmpty())
        return;
    // Only the file write runs in the background; the memory entry already exists by then.
    m_scheduler.runInBackground(
        this,
        [image, path] {
            // Written whole or not at all, so a reader never sees half a picture.
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return false;
            QImageWriter writer(&file, "jpeg");
            writer.setQuality(ThumbnailJpegQuality);
            // JPEG has no alpha channel, so such an image is flattened to RGB32 first.
            const QImage opaque = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_RGB32) : image;
            // The file replaces any old one only when both the write and commit succeed; otherwise
            // the previous file stays.
            return writer.write(opaque) && file.commit();
        },
        [this, itemId](bool saved) {
            // The signal and noteChange fire only after a successful write.
            if (saved) {
                emit thumbnailSaved(itemId);
                m_folder.noteChange();
            }
        });
}

bool ThumbnailCache::joinThumbnailFetch(const QString& itemId, ThumbnailCompletion& done)
{
    const auto running = m_thumbnailFetches.find(itemId);
    if (running == m_thumbnailFetches.end())
        return false;
    // The completion is moved only when the fetch is joined, so on false the caller still holds
    // it.
    running->append(std::move(done));
    return true;
}

void ThumbnailCache::finishThumbnailFetch(const QString& itemId, const QImage& image)
{
    // Taken first: a completion may ask for the same thumbnail again.
    const QList<ThumbnailCompletion> waiting = m_thumbnailFetches.take(itemId);
    // Each waiter, including the first caller, gets the same image, null on failure.
    for (const ThumbnailCompletion& done : waiting)
        done(image);
}

void ThumbnailCache::downloadThumbnail(const WallpaperItem& item, ThumbnailCompletion done)
{
    // Joining first keeps one network request per id.
    if (joinThumbnailFetch(item.id, done))
        return;
    // A fetch that ended since the caller looked has filled memory.
    const QImage inMemory = memoryThumbnail(item);
    if (!inMemory.isNull()) {
        done(inMemory);
        return;
    }
    const QUrl url = thumbnailAddress(item);
    if (url.isEmpty()) {
        done({});
        return;
    }
    // Registered before the request is sent, so calls arriving meanwhile join this entry.
    m_thumbnailFetches.insert(item.id, {std::move(done)});
    QPointer<ThumbnailCache> self(this);
    HttpFetch::get(m_network, m_scheduler, HttpFetch::request(url),
                   std::chrono::milliseconds(ThumbnailRequestTimeoutMs), AnswerLimits::ThumbnailBytes, this,
                   [self, item](const HttpResult& result) {
                       // If the cache is gone, no completion runs.
                       if (!self)
                           return;
                       if (!result.ok()) {
                           // A failure stores nothing, so the next request for the item tries the
                           // network again.
                           self->finishThumbnailFetch(item.id, {});
                           return;
                       }
                       // Decoding happens in the background on a copy of the body.
                       self->m_scheduler.runInBackground(
                           self, [body = result.body] { return decodeBytes(body); },
                           [self, item](QImage image) {
                               // A body that does not decode gives a null image, which
                               // cacheThumbnail ignores; the waiters still get null.
                               self->cacheThumbnail(image, item);
                               self->finishThumbnailFetch(item.id, image);
                           });
                   });
}

void ThumbnailCache::loadThumbnail(const WallpaperItem& item, QObject* context, ThumbnailCompletion completion)
{
    const QImage inMemory = memoryThumbnail(item);
    if (!inMemory.isNull()) {
        completion(inMemory);
        return;
    }
    // Without a context the completion always runs; with one it runs only while that object lives.
    const bool hasContext = context != nullptr;
    QPointer<QObject> contextGuard(context);
    ThumbnailCompletion deliver = [hasContext, contextGuard, completion = std::move(completion)](const QImage& image) {
        if (!hasContext || contextGuard)
            completion(image);
    };
    // Already on its way: this request waits for the same answer.
    if (joinThumbnailFetch(item.id, deliver))
        return;
    m_scheduler.runInBackground(
        this, [path = thumbnailFile(item.id)] { return decodeFile(path); },
        [this, item, deliver](QImage fromDisk) {
            if (fromDisk.isNull()) {
                // downloadThumbnail checks again for a fetch or memory entry that appeared during
                // the disk read.
                downloadThumbnail(item, deliver);
                return;
            }
            keepInMemory(fromDisk, item);
            deliver(fromDisk);
        });
}

void ThumbnailCache::preloadThumbnails(const QList<WallpaperItem>& items, int count)
{
    QList<WallpaperItem> missing;
    for (const WallpaperItem& item : items) {
        // Duplicate items pass this filter, but pumpPreloadGate skips the second once the first
        // fetch is registered.
        if (!m_thumbnailFetches.contains(item.id) && memoryThumbnail(item).isNull())
            missing.append(item);
    }
    if (missing.isEmpty())
        return;
    auto gate = std::make_shared<PreloadGate>();
    // A count of zero or less still allows one request.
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
    // One background task decodes every file in turn, so the main thread never reads the disk
    // here.
    m_scheduler.runInBackground(
        this,
        [looks]() mutable {
            for (Look& look : looks)
                look.fromDisk = decodeFile(look.path);
            return looks;
        },
        [this, gate](QList<Look> looked) {
            for (const Look& look : std::as_const(looked)) {
                // A null result means no file (or an undecodable one), so the item queues for
                // download.
                if (look.fromDisk.isNull())
                    gate->waiting.push_back(look.item);
                else
                    keepInMemory(look.fromDisk, look.item);
            }
            pumpPreloadGate(gate);
        });
}

void ThumbnailCache::pumpPreloadGate(const std::shared_ptr<PreloadGate>& gate)
{
    // Each request holds its slot for PreloadSlotHoldMs whether or not its fetch has ended: with
    // count 3 and 10 waiting, 3 start now, up to 3 more about 100 ms later, and so on.
    while (gate->freeSlots > 0 && !gate->waiting.empty()) {
        const WallpaperItem item = gate->waiting.front();
        gate->waiting.pop_front();
        // Nothing to fetch, or a fetch of it already runs: the slot is free again at once.
        if (thumbnailAddress(item).isEmpty() || m_thumbnailFetches.contains(item.id) || !memoryThumbnail(item).isNull())
            continue;
        --gate->freeSlots;
        emit preloadRequestStarted(item.id);
        // The empty completion means the result only lands in the cache.
        downloadThumbnail(item, [](const QImage&) {});
        // The timer's copy of the shared pointer keeps the gate alive until the queue runs dry.
        m_scheduler.runLater(std::chrono::milliseconds(PreloadSlotHoldMs), this, [this, gate] {
            ++gate->freeSlots;
            pumpPreloadGate(gate);
        });
    }
}

// --- Pictures from the network ----------------------------------------------

void ThumbnailCache::fetchImage(const QUrl& url, qint64 maxBytes, std::chrono::milliseconds timeout, int maxSide,
                                QObject* context, ImageFetch::Done done)
{
    ImageFetch::get(m_network, m_scheduler, url, maxBytes, timeout, maxSide, context, std::move(done));
}

void ThumbnailCache::loadPreviewPhoto(const WallpaperItem& item, const QUrl& url, QObject* context,
                                      ThumbnailCompletion done)
{
    QPointer<ThumbnailCache> self(this);
    // Up to 64 MiB, 30 s and 2600 pixels a side, with the caller's context governing the request.
    fetchImage(url, previewPhotoMaxBytes, previewPhotoTimeout, previewPhotoMaxSide, context,
               [self, item, context, done = std::move(done)](const QImage& image) {
                   // With the cache gone or no picture, done runs at once and no thumbnail is
                   // kept.
                   if (!self || image.isNull()) {
                       done(image);
                       return;
                   }
                   // The picture becomes the item's thumbnail, at thumbnail size.
                   self->m_scheduler.runInBackground(
                       context,
                       [image] {
                           const QSize box = previewThumbnailBox;
                           // Only pictures larger than the 700x350 box are scaled: 1920x1080
                           // becomes 622x350, and smaller ones stay as they are.
                           return image.width() > box.width() || image.height() > box.height()
                               ? image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                               : image;
                       },
                       [self, item, image, done](QImage thumbnail) {
                           // The thumbnail is kept only if the cache still exists, but done always
                           // gets the full-size picture.
                           if (self)
                               self->cacheThumbnail(thumbnail, item);
                           done(image);
                       });
               });
}

} // namespace muralis
