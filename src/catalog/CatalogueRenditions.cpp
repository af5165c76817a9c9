/*
 * Chooses and labels the sizes and renditions of catalogue items. One table of standard
 * resolutions feeds both standardResolutions and resolutionCovering. The download and video lists
 * pair each row with its area, sort the pairs by area with a stable sort, then drop the areas. The
 * hover preview first looks for a file within fixed bounds, then for the one whose area is nearest
 * a target.
 */
#include "catalog/CatalogueRenditions.h"

#include "catalog/DownloadAddress.h"
#include "core/LocalizationManager.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace muralis::CatalogueRenditions {

namespace {

// The multiplication sign that every size label puts between width and height.
const QChar kTimes(0x00D7);

// The standard resolutions by the sizes their labels name, largest first.
struct StandardResolution {
    const char* key;
    qint64 longSide;
    qint64 shortSide;
};
// Kept largest first: standardResolutions lists it in this order and resolutionCovering walks it
// backwards to find the smallest that fits.
constexpr StandardResolution kStandardResolutions[] = {
    {"large3x", 5760, 3240}, {"large2x", 2880, 1620}, {"large", 1920, 1080}, {"medium", 1280, 720}, {"small", 640, 360},
};

// The hover preview's rendition: the first file within these bounds, else the file
// whose area is nearest to the target.
constexpr qint64 kHoverMinWidth = 300;
constexpr qint64 kHoverMaxWidth = 500;
constexpr qint64 kHoverMinHeight = 220;
constexpr qint64 kHoverMaxHeight = 360;
constexpr qint64 kHoverTargetArea = 120000;

} // namespace

QString sizeLabel(qint64 width, qint64 height)
{
    return QString::number(width) + kTimes + QString::number(height);
}

QString sizeLabel(QSize size)
{
    return sizeLabel(size.width(), size.height());
}

QList<Resolution> standardResolutions()
{
    QList<Resolution> rows;
    for (const StandardResolution& standard : kStandardResolutions)
        rows.append({sizeLabel(standard.longSide, standard.shortSide), QString::fromLatin1(standard.key), {}});
    return rows;
}

QList<Resolution> downloadResolutions(const WallpaperItem& item, const std::optional<QSize>& screenPixels)
{
    QList<Resolution> rows;
    if (!item.isVideo) {
        rows.append({L(QStringLiteral("original_size")), QStringLiteral("original"), item.originalUrl});
        for (const QString& key : DownloadAddress::resolutionKeys()) {
            const std::optional<QSize> size = DownloadAddress::keySize(item, key);
            // Nothing larger than the original is offered: it would only be blown up.
            if (size && size->width() <= item.width && size->height() <= item.height)
                rows.append(
                    {sizeLabel(size->width(), size->height()), key, DownloadAddress::photoAddressAt(item, *size)});
        }
        return rows;
    }
    if (!item.videoFiles || item.videoFiles->isEmpty())
        return standardResolutions();
    QList<std::pair<Resolution, qint64>> sized;
    QStringList links;
    for (const QString& key : DownloadAddress::resolutionKeys()) {
        const std::optional<PexelsVideoFile> file = DownloadAddress::videoFileFor(item, key, screenPixels);
        // A rendition missing a side, or whose link an earlier key already gave, is skipped, so a
        // file reached by two keys appears once, under the first.
        if (!file || !file->width || !file->height || links.contains(file->link))
            continue;
        links.append(file->link);
        sized.append({{sizeLabel(*file->width, *file->height), key, file->link}, file->area()});
    }
    // The stable sort keeps the key order among renditions of equal area.
    std::stable_sort(sized.begin(), sized.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [row, area] : sized)
        rows.append(row);
    return rows;
}

QList<Resolution> videoResolutions(const WallpaperItem& item)
{
    if (!item.isVideo || !item.videoFiles)
        return standardResolutions();
    QList<std::pair<Resolution, qint64>> sized;
    for (const PexelsVideoFile& file : *item.videoFiles) {
        if (!file.width || !file.height)
            continue;
        // A rendition without a quality gets an empty key.
        sized.append({{sizeLabel(*file.width, *file.height), file.quality.value_or(QString()), file.link},
                      *file.width * *file.height});
    }
    std::stable_sort(sized.begin(), sized.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    QList<Resolution> rows;
    for (const auto& [row, area] : sized)
        rows.append(row);
    return rows;
}

QString resolutionCovering(qint64 width, qint64 height)
{
    const qint64 longSide = std::max(width, height);
    const qint64 shortSide = std::min(width, height);
    // Smallest first; 1080x1920 gives long side 1920 and short side 1080, which fail "small" and
    // "medium" and fit "large"; 6000x4000 fits none and falls through to "original".
    for (auto it = std::rbegin(kStandardResolutions); it != std::rend(kStandardResolutions); ++it) {
        if (longSide <= it->longSide && shortSide <= it->shortSide)
            return QString::fromLatin1(it->key);
    }
    return QStringLiteral("original");
}

QString previewImageAddress(const WallpaperItem& item)
{
    // Only a strictly taller photo takes the original; a square one uses the preview.
    return item.width < item.height ? item.originalUrl : item.previewUrl;
}

QString hoverPreviewAddress(const WallpaperItem& item)
{
    if (!item.videoFiles || item.videoFiles->isEmpty())
        return item.previewUrl;
    const QList<PexelsVideoFile>& files = *item.videoFiles;
    // The first file in list order that lies within all four bounds wins.
    for (const PexelsVideoFile& file : files) {
        if (file.width && file.height && *file.width >= kHoverMinWidth && *file.width <= kHoverMaxWidth
            && *file.height >= kHoverMinHeight && *file.height <= kHoverMaxHeight)
            return file.link;
    }
    const PexelsVideoFile* best = nullptr;
    qint64 bestDifference = 0;
    for (const PexelsVideoFile& file : files) {
        const qint64 difference = std::abs(file.area() - kHoverTargetArea);
        // The strict comparison keeps the earliest file on a tie.
        if (!best || difference < bestDifference) {
            best = &file;
            bestDifference = difference;
        }
    }
    // The list was checked to be non-empty above, so best is set here.
    return best->link;
}

} // namespace muralis::CatalogueRenditions
