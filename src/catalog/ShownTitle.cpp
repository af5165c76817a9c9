/*
 * A video with an author gets the localized "video_by" text; other videos and photos without a
 * real alt get "untitled_wallpaper".
 */
#include "catalog/ShownTitle.h"

#include "catalog/WallpaperItem.h"
#include "core/LocalizationManager.h"

namespace muralis {

QString shownTitle(bool isVideo, const QString& alt, const QString& photographer)
{
    if (isVideo && !photographer.isEmpty())
        return L(QStringLiteral("video_by")).replace(QStringLiteral("{name}"), isolatedValue(photographer));
    if (isVideo || alt.isEmpty() || alt == QLatin1String(WallpaperItem::MissingPhotoAlt))
        return L(QStringLiteral("untitled_wallpaper"));
    return alt;
}

} // namespace muralis
