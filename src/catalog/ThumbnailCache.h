#pragma once

#include "catalog/ImageFetch.h"
#include "catalog/WallpaperItem.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

namespace muralis {

class CacheFolder;
class Scheduler;

// The grid thumbnails of catalogue items: in memory (decoded images) and as JPEG
// files in the cache folder's "Thumbnails". Preloads a result page's thumbnails
// through a small gate, and is the one road for a picture from the network (a
// preview sheet's photo, which it keeps as the item's thumbnail, and the payment
// pictures).
class ThumbnailCache final : public QObject {
    Q_OBJECT
public:
    static constexpr int ImageCacheCountLimit = 100;
    static constexpr int ThumbnailRequestTimeoutMs = 10'000;
    static constexpr int PreloadSlotHoldMs = 100; // each preload request holds its slot this long
    static constexpr int ThumbnailJpegQuality = 80;
    // Larger pictures are scaled down while decoding, so a bad answer cannot take
    // the memory of a full-size photo.
    static constexpr int MaxDecodedThumbnailSide = 2048;

    // A preview sheet's photo: at most this many pixels a side once decoded, its
    // thumbnail at most this box, and the whole request within this time.
    static constexpr int previewPhotoMaxSide = 2600;
    static constexpr QSize previewThumbnailBox{700, 350};
    static constexpr std::chrono::milliseconds previewPhotoTimeout{30000};
    static constexpr qint64 previewPhotoMaxBytes = 64 * 1024 * 1024;

    using ThumbnailCompletion = std::function<void(QImage)>;

    // Keeps its files in `folder`'s thumbnail folder, and lets go of its memory when
    // the folder is cleared.
    ThumbnailCache(CacheFolder& folder, Scheduler& scheduler, QObject* parent = nullptr);
    ~ThumbnailCache() override;

    // The memory key and the file of an item's thumbnail. The path is empty for an
    // item id that is not "photo_<digits>" or "video_<digits>": such a thumbnail is
    // kept in memory at most.
    static QString thumbnailKey(const QString& itemId);
    QString thumbnailFile(const QString& itemId) const;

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

    // Lets go of the thumbnails kept in memory; the files stay. Main thread.
    void releaseMemory();

signals:
    // A thumbnail file was written (main thread).
    void thumbnailSaved(const QString& itemId);
    // A preload request for the item was sent.
    void preloadRequestStarted(const QString& itemId);

private:
    struct PreloadGate;
    void keepInMemory(const QImage& image, const WallpaperItem& item);
    void saveThumbnailToDisk(const QImage& image, const QString& itemId);
    // Fetches the thumbnail from its address, or joins the fetch of it already
    // running; `done` runs on the main thread with the image or a null image.
    void downloadThumbnail(const WallpaperItem& item, ThumbnailCompletion done);
    // Adds `done` to the running fetch of the item; false (and `done` kept) when none runs.
    bool joinThumbnailFetch(const QString& itemId, ThumbnailCompletion& done);
    void finishThumbnailFetch(const QString& itemId, const QImage& image);
    void pumpPreloadGate(const std::shared_ptr<PreloadGate>& gate);

    CacheFolder& m_folder;
    Scheduler& m_scheduler;
    QNetworkAccessManager m_network;

    mutable QMutex m_imageMutex;
    QCache<QString, QImage> m_imageCache;
    // The thumbnail fetches under way by item id, with the completions waiting for
    // each; main thread only.
    QHash<QString, QList<ThumbnailCompletion>> m_thumbnailFetches;
};

} // namespace muralis
