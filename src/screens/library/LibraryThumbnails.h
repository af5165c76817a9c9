#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace muralis {

class MediaProbe;

// Pictures for the library cards and sheets, decoded at the size they are shown
// and never larger. Every function here runs on a worker thread.
namespace LibraryThumbnails {

// The picture in the file at `path`, turned as its metadata says, scaled so that
// it covers `fillSize` and cropped to it around its centre. Null when the file
// does not decode.
QImage decodeFilling(const QString& path, const QSize& fillSize);
// The picture scaled down (never up) to fit within `boundingSize`, proportions kept.
QImage decodeFitting(const QString& path, const QSize& boundingSize);
// The video's picture at `positionMs`, covering `fillSize` like decodeFilling.
QImage videoFrameFilling(MediaProbe& probe, const QString& path, qint64 positionMs, const QSize& fillSize,
                         QString* error = nullptr);

} // namespace LibraryThumbnails

} // namespace muralis
