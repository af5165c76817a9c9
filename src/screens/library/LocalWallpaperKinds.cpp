/*
 * Holds the accepted extensions as two static lists and derives a file's kind from its last
 * suffix, lower-cased and looked up among videos before images. isAccepted and nameFilters are
 * built on kindOf and allExtensions, so every caller uses these same lists.
 */
#include "screens/library/LocalWallpaperKinds.h"

#include <QFileInfo>

namespace muralis::LocalWallpaperKinds {

const QStringList& videoExtensions()
{
    // The lists are lower case; kindOf lowercases the suffix before looking it up.
    static const QStringList list{"mov", "mp4", "m4v", "avi"};
    return list;
}

const QStringList& imageExtensions()
{
    static const QStringList list{"jpg", "jpeg", "png", "heic", "tiff", "bmp"};
    return list;
}

QStringList allExtensions()
{
    return videoExtensions() + imageExtensions();
}

std::optional<Kind> kindOf(const QString& fileName)
{
    // The last extension only: "clip.mp4.txt" is no video.
    const QString extension = QFileInfo(fileName).suffix().toLower();
    // A name with no extension, or one ending in a dot, has no kind.
    if (extension.isEmpty())
        return std::nullopt;
    if (videoExtensions().contains(extension))
        return Kind::video;
    if (imageExtensions().contains(extension))
        return Kind::image;
    return std::nullopt;
}

bool isAccepted(const QString& fileName)
{
    return kindOf(fileName).has_value();
}

QStringList nameFilters()
{
    QStringList patterns;
    // Each extension gives two patterns, all lower and all upper case; a mixed case like "*.Jpg"
    // gets no pattern.
    for (const QString& extension : allExtensions())
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    return patterns;
}

} // namespace muralis::LocalWallpaperKinds
