#include "catalog/DownloadAddress.h"
#include "platform/LogCategories.h"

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
    return QString::number(file.width.value_or(0)) + u'x' + QString::number(file.height.value_or(0))
        + QStringLiteral(", 质量: ") + file.quality.value_or(QStringLiteral("unknown")) + QStringLiteral(", URL: ")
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
        const qint64 shortSide = std::min(file.width.value_or(0), file.height.value_or(0));
        if (shortSide > 0 && shortSide <= limit && (!best || file.area() > best->area()))
            best = &file;
    }
    if (!best) {
        best = &ordered.first();
        for (const PexelsVideoFile& file : ordered)
            if (file.area() > 0 && (best->area() == 0 || file.area() < best->area()))
                best = &file;
    }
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
    return match.captured(4) == (match.captured(1).startsWith(u'v') ? u"mp4" : u"jpg");
}

bool isThumbnailFileName(const QString& name)
{
    const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("thumb_(photo|video)_[0-9]+( \\([0-9]+\\))?\\.jpg")));
    return pattern.match(name).hasMatch();
}

namespace {
const PexelsVideoFile* bestVideoFile(const WallpaperItem& item, const QList<PexelsVideoFile>& files,
                                     const QList<PexelsVideoFile>& ordered, const std::optional<QSize>& screenPixels)
{
    qCInfo(lcLibrary).noquote() << "获取视频最佳URL，壁纸ID:" << item.id;
    if (files.isEmpty()) {
        qCInfo(lcLibrary).noquote() << "⚠️ 没有视频文件，使用原始URL:" << item.originalUrl;
        return nullptr;
    }
    qCInfo(lcLibrary).noquote() << "可用视频文件数量:" << files.size();
    for (int i = 0; i < files.size(); ++i)
        qCInfo(lcLibrary).noquote() << QStringLiteral("视频%1: %2").arg(i).arg(describe(files.at(i)));
    if (!screenPixels) {
        qCInfo(lcLibrary).noquote() << "⚠️ 无法获取主屏幕，使用第一个视频:" << files.first().link;
        return &files.first();
    }
    const qint64 target = qint64(screenPixels->width()) * qint64(screenPixels->height());
    qCInfo(lcLibrary).noquote() << QStringLiteral("屏幕分辨率: %1x%2, 目标面积: %3")
                                       .arg(screenPixels->width())
                                       .arg(screenPixels->height())
                                       .arg(target);
    for (const PexelsVideoFile& file : ordered) {
        if (file.area() >= target) {
            qCInfo(lcLibrary).noquote() << "✅ 选择视频:" << describe(file);
            return &file;
        }
    }
    qCInfo(lcLibrary).noquote() << "✅ 使用最高质量视频:" << ordered.first().link;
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
    if (files.isEmpty() || !isResolutionKey(resolution))
        return std::nullopt;
    if (resolution == u"large3x")
        return ordered.first();
    return videoAtSmallerKey(files, resolution);
}

std::optional<QSize> keySize(const WallpaperItem& item, const QString& resolution)
{
    std::optional<QSize> size = standardSize(resolution);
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
    if (const std::optional<QSize> size = photoSize(item, resolution))
        return photoAddressAt(item, *size);
    return item.originalUrl; // "original" and anything else
}

} // namespace muralis::DownloadAddress
