#pragma once

#include <QString>

namespace muralis {

// How large an answer of each kind may be. Each limit is checked against the length
// an answer announces and again while it arrives, so an answer past it is never
// read whole: far above anything real, well below what would hurt.
namespace AnswerLimits {

constexpr qint64 MiB = 1024 * 1024;
// A page of catalogue results or the connection check's answer.
constexpr qint64 CatalogueAnswerBytes = 8 * MiB;
// The update check's answer.
constexpr qint64 UpdateAnswerBytes = 8 * MiB;
// A photo's download.
constexpr qint64 PhotoBytes = 100 * MiB;
// A catalogue thumbnail (a few hundred kilobytes in practice), up to six at once.
constexpr qint64 ThumbnailBytes = 4 * MiB;
// A preview sheet's photo.
constexpr qint64 PreviewPhotoBytes = 64 * MiB;
// A preview video: the hover preview's small rendition, or the preview sheet's
// preferred one (a minute of full HD); never more than videoBytes() allows either.
constexpr qint64 PreviewVideoBytes = 256 * MiB;
// What a video leaves free on the disk it goes to; on a disk with less than twice
// that free, half of what is free.
constexpr qint64 VideoFreeSpaceMarginBytes = 256 * MiB;

// The largest video that may be written into `folder`: its disk's free space less
// the margin, so a small video still fits on a disk with little room (0 only on a
// full disk).
qint64 videoBytes(const QString& folder);

} // namespace AnswerLimits

} // namespace muralis
