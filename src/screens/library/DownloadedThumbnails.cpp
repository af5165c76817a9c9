#include "screens/library/DownloadedThumbnails.h"

#include "base/LogCategories.h"
#include "kit/Painting.h"
#include "platform/MediaProbe.h"
#include "screens/library/LibraryThumbnails.h"

#include <QDebug>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace muralis::DownloadedThumbnails {

namespace {

// The store writes 300 x 200 thumbnails; a larger file is read no larger than this.
constexpr QSize kThumbnailBound{1200, 1200};

// The store's thumbnail is the whole photo stretched to 300 x 200: the record's
// size gives its proportions back before it is cropped to the card.
QImage unstretched(const QImage& thumbnail, const DownloadedItem& item)
{
    if (thumbnail.isNull() || item.wallpaper.width <= 0 || item.wallpaper.height <= 0)
        return thumbnail;
    const int height = std::max(
        1, int(std::lround(double(thumbnail.width()) * double(item.wallpaper.height) / double(item.wallpaper.width))));
    if (height == thumbnail.height())
        return thumbnail;
    return thumbnail.scaled(thumbnail.width(), height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

Local videoFrame(const DownloadedItem& item, MediaProbe& probe, const QSize& fillSize)
{
    Local broken;
    broken.videoError = true;
    if (!QFileInfo(item.filePath).isReadable())
        return broken;
    const MediaInfo info = probe.probe(item.filePath);
    switch (info.outcome) {
    case MediaInfo::Outcome::unreadable:
    case MediaInfo::Outcome::noVideo:
        qCWarning(lcScreens).noquote() << "Error loading video asset:" << info.error;
        return broken;
    case MediaInfo::Outcome::undetermined:
        // The media stack could not tell: not the file's fault.
        return {};
    case MediaInfo::Outcome::video:
        break;
    }
    if (!info.hasDecoder)
        return {}; // a decoder is missing here; the file may well be sound
    if (info.durationMs && *info.durationMs <= 0)
        return broken;
    QString error;
    const QImage frame = probe.frameAt(item.filePath, info.durationMs ? frameTimeMs(*info.durationMs) : 0, MaxFrameSize,
                                       &error, MediaProbe::Seek::exact);
    if (frame.isNull()) {
        qCWarning(lcScreens).noquote() << "Error generating video thumbnail:" << error;
        return broken;
    }
    return {Local::Source::videoFrame, Painting::coverImage(frame, fillSize), false};
}

} // namespace

qint64 frameTimeMs(qint64 durationMs)
{
    return std::clamp<qint64>(durationMs / 10, 0, MaxFrameTimeMs);
}

Local loadLocal(const DownloadedItem& item, MediaProbe& probe, const QSize& fillSize)
{
    if (item.thumbnailPath && QFileInfo(*item.thumbnailPath).isFile()) {
        const QImage thumbnail
            = unstretched(LibraryThumbnails::decodeFitting(*item.thumbnailPath, kThumbnailBound), item);
        const bool coversCard = thumbnail.width() >= fillSize.width() && thumbnail.height() >= fillSize.height();
        // The store's thumbnail is small: stretched onto a larger card it blurs, so
        // a photo is read from its own file at the card's size then.
        if (!thumbnail.isNull() && !coversCard && !item.wallpaper.isVideo && QFileInfo(item.filePath).isFile()) {
            const QImage picture = LibraryThumbnails::decodeFilling(item.filePath, fillSize);
            if (!picture.isNull())
                return {Local::Source::mediaFile, picture, false};
        }
        if (!thumbnail.isNull())
            return {Local::Source::thumbnailFile, Painting::coverImage(thumbnail, fillSize), false};
    }
    if (!QFileInfo::exists(item.filePath))
        return {};
    if (item.wallpaper.isVideo)
        return videoFrame(item, probe, fillSize);
    const QImage picture = LibraryThumbnails::decodeFilling(item.filePath, fillSize);
    if (picture.isNull())
        return {};
    return {Local::Source::mediaFile, picture, false};
}

WallpaperItem remoteItem(const DownloadedItem& item)
{
    WallpaperItem remote = item.wallpaper;
    if (remote.thumbnailUrl.trimmed().isEmpty())
        remote.thumbnailUrl = remote.previewUrl;
    return remote;
}

} // namespace muralis::DownloadedThumbnails
