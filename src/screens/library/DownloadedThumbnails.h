#pragma once

#include "catalog/DownloadedItem.h"
#include "catalog/WallpaperItem.h"

#include <QImage>
#include <QSize>

namespace muralis {

class MediaProbe;

// The picture of a downloaded item's card, from the first source that gives one:
// its thumbnail file (when large enough), its media file (a frame of a video),
// else the picture at the record's address, fetched through the media cache by
// the card.
namespace DownloadedThumbnails {

// A video's picture is its frame at a tenth of its length, never later than 1 s,
// and at most this large.
constexpr qint64 MaxFrameTimeMs = 1000;
constexpr QSize MaxFrameSize{400, 225};

// Where the frame of a video lasting `durationMs` is taken.
qint64 frameTimeMs(qint64 durationMs);

struct Local {
    enum class Source { thumbnailFile, mediaFile, videoFrame, none };
    Source source = Source::none;
    QImage image;            // null with Source::none: the remote picture is next
    bool videoError = false; // the video file was read and holds no playable video
};

// Reads the local sources in order, each picture covering `fillSize`; a photo's
// thumbnail file that is smaller than `fillSize` gives way to the photo's own file.
// Reads the disk and the media stack: call it on a worker.
Local loadLocal(const DownloadedItem& item, MediaProbe& probe, const QSize& fillSize);

// The catalogue item whose thumbnail address is the record's remote picture: its
// thumbnail address, else its preview address.
WallpaperItem remoteItem(const DownloadedItem& item);

} // namespace DownloadedThumbnails

} // namespace muralis
