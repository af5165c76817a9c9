// Pictures from the network for the views: fetched over the cache's one connection.
#include "catalog/CacheManager.h"

#include "platform/Scheduler.h"

#include <QPointer>

namespace muralis {

void CacheManager::fetchImage(const QUrl& url, qint64 maxBytes, std::chrono::milliseconds timeout, int maxSide,
                              QObject* context, ImageFetch::Done done)
{
    ImageFetch::get(m_network, m_scheduler, url, maxBytes, timeout, maxSide, context, std::move(done));
}

void CacheManager::loadPreviewPhoto(const WallpaperItem& item, const QUrl& url, QObject* context,
                                    ThumbnailCompletion done)
{
    // The guard lets the callbacks run after the manager is gone: they then skip the thumbnail
    // cache but still call done.
    QPointer<CacheManager> self(this);
    fetchImage(url, previewPhotoMaxBytes, previewPhotoTimeout, previewPhotoMaxSide, context,
               [self, item, context, done = std::move(done)](const QImage& image) {
                   // A failed fetch or a destroyed manager gets its answer at once, with no
                   // thumbnail made.
                   if (!self || image.isNull()) {
                       done(image);
                       return;
                   }
                   // The picture becomes the item's thumbnail, at thumbnail size.
                   self->m_scheduler.runInBackground(
                       context,
                       [image] {
                           const QSize box = previewThumbnailBox;
                           // The picture is only ever shrunk to fit inside the box with its
                           // proportions kept; a picture already within the box is used as it is.
                           return image.width() > box.width() || image.height() > box.height()
                               ? image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                               : image;
                       },
                       [self, item, image, done](QImage thumbnail) {
                           if (self)
                               self->cacheThumbnail(thumbnail, item);
                           // The caller gets the full fetched picture; only the cache keeps the
                           // scaled copy.
                           done(image);
                       });
               });
}

} // namespace muralis
