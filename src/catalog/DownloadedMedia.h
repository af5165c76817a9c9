#pragma once

#include <QByteArray>
#include <QString>

namespace muralis {

class MediaProbe;

// Whether a finished download is the kind of media that was asked for, so that a
// web page or an empty answer served in place of a photo or a video is never kept
// as a wallpaper. Reads the file, and may probe it: call on a worker thread.
namespace DownloadedMedia {

// A picture Qt can read: its header names a known image format and a size.
bool isImage(const QString& path);
// A non-empty file that holds a video stream, or at least starts as a known video
// container (MP4/MOV, WebM/Matroska, AVI, MPEG, FLV, Ogg, ASF).
bool isVideo(const QString& path, MediaProbe& probe);
// Whether `head`, the first bytes of a file, start a known video container.
bool startsAsVideoContainer(const QByteArray& head);

} // namespace DownloadedMedia

} // namespace muralis
