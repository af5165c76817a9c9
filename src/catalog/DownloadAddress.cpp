/*
 * Turns a catalogue item and a resolution key into the address a download fetches, and checks the
 * ids and file names the program uses. For a photo, photoSize takes the key's fixed size from
 * keySize, turns it upright for an upright photo and shrinks it to fit the photo, and
 * photoAddressAt writes that size into the original address as query items. For a video,
 * videoFileFor picks one rendition by key, using bestVideoFile at "original" and videoAtSmallerKey
 * below "large3x". addressFor joins the two and falls back to the item's original address when no
 * size or rendition comes out.
 */
#include "catalog/DownloadAddress.h"
#include "base/LogCategories.h"

#include <QDebug>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <climits>

namespace muralis::DownloadAddress {

namespace {

// The short side a video rendition may have at the smaller keys.
qint64 shortSideLimit(const QString& key)
{
    // Only "large2x", "large", "medium" and "small" reach this, since videoFileFor handles
    // "original" and "large3x" first; any other key would get the 360 limit too.
    if (key == u"large2x")
        return 1080;
    if (key == u"large")
        return 720;
    if (key == u"medium")
        return 540;
    return 360; // "small"
}

QString describe(const PexelsVideoFile& file)
{
    // Missing sides or quality show as 0 or "unknown", so a rendition without them still logs.
    return QString::number(file.width.value_or(0)) + u'x' + QString::number(file.height.value_or(0))
        + QStringLiteral(", quality ") + file.quality.value_or(QStringLiteral("unknown")) + QStringLiteral(", ")
        + file.link;
}

// A video at one of the smaller keys: the largest rendition (in preference order)
// whose short side fits; when none fits, the smallest one.
PexelsVideoFile videoAtSmallerKey(const QList<PexelsVideoFile>& files, const QString& key)
{
    const QList<PexelsVideoFile> ordered = sortVideoFilesByPreference(files);
    const qint64 limit = shortSideLimit(key);
    const PexelsVideoFile* best = nullptr;
    for (const PexelsVideoFile& file : ordered) {
        // A rendition missing either side has short side 0 and is never picked here. At "large"
        // (limit 720) with 1920x1080, 1280x720 and 640x360, the short sides are 1080, 720 and 360;
        // the last two fit and 1280x720 wins by area. The strict > keeps the earlier one in
        // preference order on equal areas.
        const qint64 shortSide = std::min(file.width.value_or(0), file.height.value_or(0));
        if (shortSide > 0 && shortSide <= limit && (!best || file.area() > best->area()))
            best = &file;
    }
    // Nothing fits: at "small" with only 1920x1080 and 3840x2160, the smallest positive area,
    // 1920x1080, is taken; if every area is 0 the first in preference order stays. first() needs a
    // non-empty list, which videoFileFor ensures.
    if (!best) {
        best = &ordered.first();
        for (const PexelsVideoFile& file : ordered)
            if (file.area() > 0 && (best->area() == 0 || file.area() < best->area()))
                best = &file;
    }
    // best points into the local ordered list, so the rendition is copied out before that list
    // goes away.
    return *best;
}

// The standard keys' sizes, long side first.
std::optional<QSize> standardSize(const QString& key)
{
    if (key == u"large3x")
        return QSize(5760, 3240);
    if (key == u"large2x")
        return QSize(2880, 1620);
    if (key == u"large")
        return QSize(1920, 1080);
    if (key == u"medium")
        return QSize(1280, 720);
    if (key == u"small")
        return QSize(640, 360);
    return std::nullopt;
}
} // namespace

const QStringList& resolutionKeys()
{
    static const QStringList keys{QStringLiteral("original"), QStringLiteral("large3x"), QStringLiteral("large2x"),
                                  QStringLiteral("large"),    QStringLiteral("medium"),  QStringLiteral("small")};
    return keys;
}

bool isResolutionKey(const QString& key)
{
    return resolutionKeys().contains(key);
}

bool isCatalogueId(const QString& id)
{
    static const QRegularExpression pattern(QStringLiteral("^(photo|video)_[0-9]+$"));
    return pattern.match(id).hasMatch();
}

bool isDownloadFileName(const QString& name)
{
    // Whole names only: a line break after them does not match either. Made per call,
    // as the names are read on workers.
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("(photo_[0-9]+|video_[0-9]+)_([a-z0-9]+)( \\([0-9]+\\))?\\.(jpg|mp4)")));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch() || !isResolutionKey(match.captured(2)))
        return false;
    // The extension must suit the kind: "video_7_large (2).mp4" passes, "photo_7_large.mp4" fails,
    // and a key outside resolutionKeys, as in "photo_7_huge.jpg", fails at the check above.
    return match.captured(4) == (match.captured(1).startsWith(u'v') ? u"mp4" : u"jpg");
}

bool isThumbnailFileName(const QString& name)
{
    const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("thumb_(photo|video)_[0-9]+( \\([0-9]+\\))?\\.jpg")));
    return pattern.match(name).hasMatch();
}

namespace {
// The returned pointer points into files or ordered, both owned by videoFileFor, which copies the
// rendition before they go away; it is null only for an empty list.
const PexelsVideoFile* bestVideoFile(const WallpaperItem& item, const QList<PexelsVideoFile>& files,
                                     const QList<PexelsVideoFile>& ordered, const std::optional<QSize>& screenPixels)
{
    qCInfo(lcLibrary).noquote() << "Choosing the video rendition of" << item.id;
    if (files.isEmpty()) {
        qCInfo(lcLibrary).noquote() << "No video renditions listed; using the original address" << item.originalUrl;
        return nullptr;
    }
    for (int i = 0; i < files.size(); ++i)
        qCDebug(lcLibrary).noquote()
            << QStringLiteral("Rendition %1 of %2: %3").arg(i).arg(files.size()).arg(describe(files.at(i)));
    if (!screenPixels) {
        // Without a screen size the first rendition as listed is taken, not the first in
        // preference order.
        qCInfo(lcLibrary).noquote() << "No main screen; using the first rendition" << files.first().link;
        return &files.first();
    }
    // Multiplied in qint64 so large screens cannot overflow int; 2560x1440 gives 3,686,400.
    const qint64 target = qint64(screenPixels->width()) * qint64(screenPixels->height());
    qCDebug(lcLibrary).noquote() << QStringLiteral("The main screen is %1x%2 (%3 pixels)")
                                        .arg(screenPixels->width())
                                        .arg(screenPixels->height())
                                        .arg(target);
    // The first rendition in preference order whose area reaches the screen's pixel count is
    // taken, not the one of smallest area.
    for (const PexelsVideoFile& file : ordered) {
        if (file.area() >= target) {
            qCInfo(lcLibrary).noquote() << "Chose the rendition" << describe(file);
            return &file;
        }
    }
    qCInfo(lcLibrary).noquote() << "No rendition covers the main screen; chose the largest"
                                << describe(ordered.first());
    return &ordered.first();
}
} // namespace

std::optional<PexelsVideoFile> videoFileFor(const WallpaperItem& item, const QString& resolution,
                                            const std::optional<QSize>& screenPixels)
{
    const QList<PexelsVideoFile> files = item.videoFiles.value_or(QList<PexelsVideoFile>());
    const QList<PexelsVideoFile> ordered = sortVideoFilesByPreference(files);
    if (resolution == u"original") {
        const PexelsVideoFile* best = bestVideoFile(item, files, ordered, screenPixels);
        return best ? std::optional<PexelsVideoFile>(*best) : std::nullopt;
    }
    // Past "original", an empty list or an unknown key gives no rendition, and addressFor then
    // uses the original address.
    if (files.isEmpty() || !isResolutionKey(resolution))
        return std::nullopt;
    if (resolution == u"large3x")
        return ordered.first();
    return videoAtSmallerKey(files, resolution);
}

std::optional<QSize> keySize(const WallpaperItem& item, const QString& resolution)
{
    std::optional<QSize> size = standardSize(resolution);
    // An upright photo (taller than wide) swaps the sides, so "large" becomes 1080x1920; a square
    // photo keeps the landscape size.
    if (size && item.height > item.width)
        size = size->transposed();
    return size;
}

std::optional<QSize> photoSize(const WallpaperItem& item, const QString& resolution)
{
    std::optional<QSize> size = keySize(item, resolution);
    // Never more than the photo has: the largest size of the key's shape inside it.
    const QSize photo(int(std::min<qint64>(item.width, INT_MAX)), int(std::min<qint64>(item.height, INT_MAX)));
    if (size && !photo.isEmpty() && (size->width() > photo.width() || size->height() > photo.height()))
        size = size->scaled(photo, Qt::KeepAspectRatio);
    return size;
}

QString photoAddressAt(const WallpaperItem& item, QSize size)
{
    QUrl url(item.originalUrl);
    QUrlQuery query(url);
    // Old values go first so each name appears once; dpr is not set again, so the service answers
    // with exactly w by h.
    for (const char* name : {"w", "h", "fit", "dpr"})
        query.removeAllQueryItems(QString::fromLatin1(name));
    query.addQueryItem(QStringLiteral("w"), QString::number(size.width()));
    query.addQueryItem(QStringLiteral("h"), QString::number(size.height()));
    query.addQueryItem(QStringLiteral("fit"), QStringLiteral("crop"));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

QString addressFor(const WallpaperItem& item, const QString& resolution, const std::optional<QSize>& screenPixels)
{
    if (item.isVideo) {
        const std::optional<PexelsVideoFile> file = videoFileFor(item, resolution, screenPixels);
        return file ? file->link : item.originalUrl;
    }
    // photoSize gives a size only for the five standard keys, so "original" and unknown keys reach
    // the last line.
    if (const std::optional<QSize> size = photoSize(item, resolution))
        return photoAddressAt(item, *size);
    return item.originalUrl; // "original" and anything else
}

} // namespace muralis::DownloadAddress
