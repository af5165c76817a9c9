#pragma once

#include <QStringList>
#include <QUrl>

#include <optional>

namespace muralis {

// The one list of file kinds of the local folder: what the scan lists, what the
// file panel offers and what the drop zone takes. A file's kind is its last
// extension, in any case.
namespace LocalWallpaperKinds {

enum class Kind { video, image };

// "mov", "mp4", "m4v", "avi".
const QStringList& videoExtensions();
// "jpg", "jpeg", "png", "heic", "tiff", "bmp".
const QStringList& imageExtensions();
// Both lists, videos first.
QStringList allExtensions();

// The kind of the file named `fileName` (or at a path); none for any other file.
std::optional<Kind> kindOf(const QString& fileName);
bool isAccepted(const QString& fileName);

// Name patterns for a file panel, each extension in lower and upper case ("*.mp4", "*.MP4").
QStringList nameFilters();

} // namespace LocalWallpaperKinds

} // namespace muralis
