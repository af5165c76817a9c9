#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

namespace muralis {

class MediaProbe;
struct MediaInfo;

// Whether a finished download is the kind of media that was asked for, and whole, so
// that a web page, an empty answer or a file cut short served in place of a photo or
// a video is never kept as a wallpaper. Reads the file and decodes it: call on a
// worker thread.
namespace DownloadedMedia {

enum class Verdict {
    whole,         // the media asked for, readable to its end
    notMedia,      // not a picture (not a video) at all
    incomplete,    // starts as one, but cannot be read to its end
    tooManyPixels, // a picture of more pixels than are ever decoded (PictureLimits)
};

// A picture Qt can read whole: its header names a known format and a size, it
// decodes without error, and a JPEG runs to its end-of-image marker (Qt decodes a
// JPEG cut short without complaint, filling the rest with grey). A whole picture's
// size as it is shown (turned as the file says) goes to `pixelSize`, and so does the
// size of one refused for its pixels. A file that holds more data than its pixels can
// take is no picture.
Verdict checkImage(const QString& path, QSize* pixelSize = nullptr);
// A non-empty file that holds a video stream whose frame near the stated end decodes
// (the first frame when no duration is stated). A file that starts as a known video
// container (MP4/MOV, WebM/Matroska, AVI, MPEG, FLV, Ogg, ASF) but fails is incomplete.
// A whole video's frame size goes to `pixelSize`.
Verdict checkVideo(const QString& path, MediaProbe& probe, QSize* pixelSize = nullptr);
// Whether the video at `path`, which `info` (the probe's) says holds a video, has a
// frame near the end it states (its first frame when it states none): a file cut
// short still states its whole duration. A media stack that gives no answer in time
// leaves it undetermined.
enum class VideoEnd { reached, missing, undetermined };
VideoEnd reachesItsEnd(const QString& path, const MediaInfo& info, MediaProbe& probe);
// The width and height of the picture or video at `path`, read from its header
// (the video's through the media stack); none when it cannot be read.
std::optional<QSize> pixelSize(const QString& path, bool isVideo, MediaProbe& probe);

bool isImage(const QString& path);
bool isVideo(const QString& path, MediaProbe& probe);
// Whether `head`, the first bytes of a file, start a known video container.
bool startsAsVideoContainer(const QByteArray& head);
// Whether JPEG data runs from its start-of-image to its end-of-image marker.
bool jpegReachesItsEnd(const QByteArray& data);

} // namespace DownloadedMedia

} // namespace muralis
