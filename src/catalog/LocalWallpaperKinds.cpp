/*
 * Holds two fixed lists of lower-case extensions, videos and pictures, and gives a file's kind
 * from its last extension, lowered, checking videos before pictures. localPage and randomChange
 * each build their list once, on first call, as a function-local static, and return that same
 * object afterwards, so a caller may keep the reference. nameFilters turns every extension of both
 * lists into a lower-case and an upper-case pattern.
 */
#include "catalog/LocalWallpaperKinds.h"

#include <QFileInfo>

namespace muralis::LocalWallpaperKinds {

KindList::KindList(QStringList videoExtensions, QStringList imageExtensions)
    : m_videoExtensions(std::move(videoExtensions))
    , m_imageExtensions(std::move(imageExtensions))
{}

QStringList KindList::allExtensions() const
{
    return m_videoExtensions + m_imageExtensions;
}

std::optional<Kind> KindList::kindOf(const QString& fileName) const
{
    // The last extension only: "clip.mp4.txt" is no video.
    const QString extension = QFileInfo(fileName).suffix().toLower();
    // A name without a dot, or one that ends in a dot such as "clip.", has an empty suffix and so
    // no kind.
    if (extension.isEmpty())
        return std::nullopt;
    // If an extension stood in both lists it would count as a video, because videos are checked
    // first.
    if (m_videoExtensions.contains(extension))
        return Kind::video;
    if (m_imageExtensions.contains(extension))
        return Kind::image;
    return std::nullopt;
}

bool KindList::isAccepted(const QString& fileName) const
{
    return kindOf(fileName).has_value();
}

QStringList KindList::nameFilters() const
{
    QStringList patterns;
    // For the local page's 4 video and 6 picture extensions this gives 20 patterns, "*.mov" and
    // "*.MOV" through "*.bmp" and "*.BMP".
    for (const QString& extension : allExtensions())
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    return patterns;
}

const KindList& localPage()
{
    // The language builds a function-local static only once, even when several threads make the
    // first call at the same time.
    static const KindList list(
        {QStringLiteral("mov"), QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("avi")},
        {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("heic"),
         QStringLiteral("tiff"), QStringLiteral("bmp")});
    return list;
}

const KindList& randomChange()
{
    static const KindList list({QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("avi"),
                                QStringLiteral("mkv"), QStringLiteral("webm"), QStringLiteral("m4v")},
                               {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                QStringLiteral("tiff"), QStringLiteral("bmp"), QStringLiteral("gif")});
    return list;
}

} // namespace muralis::LocalWallpaperKinds
