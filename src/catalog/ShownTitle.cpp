#include "catalog/ShownTitle.h"

#include "catalog/WallpaperItem.h"
#include "core/LocalizationManager.h"

namespace muralis {

QString shownTitle(const LocalizationManager& localization, bool isVideo, const QString& alt,
                   const QString& photographer)
{
    if (isVideo && !photographer.isEmpty())
        return localization.localizedString(QStringLiteral("video_by")).replace(QStringLiteral("{name}"), photographer);
    if (isVideo || alt.isEmpty() || alt == QLatin1String(WallpaperItem::missingPhotoAlt))
        return localization.localizedString(QStringLiteral("untitled_wallpaper"));
    return alt;
}

} // namespace muralis
