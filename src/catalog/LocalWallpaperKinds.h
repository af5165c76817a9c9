#pragma once

#include <QStringList>

#include <optional>

namespace muralis {

// The kinds of file the program takes from the local wallpaper folder. A file's
// kind is its last extension, in any case. Two lists exist, one per use: the
// local page's and the status menu's random change's; they differ (the page
// takes HEIC pictures, the random change GIF pictures and MKV and WebM videos).
namespace LocalWallpaperKinds {

enum class Kind { video, image };

// One list of kinds: lower-case extensions of videos and of pictures.
class KindList {
public:
    KindList(QStringList videoExtensions, QStringList imageExtensions);

    const QStringList& videoExtensions() const { return m_videoExtensions; }
    const QStringList& imageExtensions() const { return m_imageExtensions; }
    // Both lists, videos first.
    QStringList allExtensions() const;

    // The kind of the file named `fileName` (or at a path); none for any other file.
    std::optional<Kind> kindOf(const QString& fileName) const;
    bool isAccepted(const QString& fileName) const;

    // Name patterns for a file panel, each extension in lower and upper case ("*.mp4", "*.MP4").
    QStringList nameFilters() const;

private:
    QStringList m_videoExtensions;
    QStringList m_imageExtensions;
};

// What the local page lists, what its file panel offers and what its drop zone
// takes: videos "mov", "mp4", "m4v", "avi"; pictures "jpg", "jpeg", "png",
// "heic", "tiff", "bmp".
const KindList& localPage();

// What the status menu's random local change may pick: videos "mp4", "mov",
// "avi", "mkv", "webm", "m4v"; pictures "jpg", "jpeg", "png", "tiff", "bmp", "gif".
const KindList& randomChange();

} // namespace LocalWallpaperKinds

} // namespace muralis
