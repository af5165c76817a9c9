#include "catalog/DownloadAddress.h"

#include <QDebug>
#include <QRegularExpression>

namespace muralis::DownloadAddress {

namespace {
constexpr auto kLogPrefix = "[DataManager]";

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
QString videoAtSmallerKey(const WallpaperItem& item, const QString& key)
{
    const QList<PexelsVideoFile> files = item.videoFiles.value_or(QList<PexelsVideoFile>());
    if (files.isEmpty())
        return item.originalUrl;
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
    return best->link;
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
    const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("(photo_[0-9]+|video_[0-9]+)_([a-z0-9]+)\\.(jpg|mp4)")));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch() || !isResolutionKey(match.captured(2)))
        return false;
    return match.captured(3) == (match.captured(1).startsWith(u'v') ? u"mp4" : u"jpg");
}

bool isThumbnailFileName(const QString& name)
{
    const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("thumb_(photo|video)_[0-9]+\\.jpg")));
    return pattern.match(name).hasMatch();
}

QString bestVideoURL(const WallpaperItem& item, const std::optional<QSize>& screenPixels)
{
    qInfo().noquote() << kLogPrefix << "获取视频最佳URL，壁纸ID:" << item.id;
    const QList<PexelsVideoFile> files = item.videoFiles.value_or(QList<PexelsVideoFile>());
    if (files.isEmpty()) {
        qInfo().noquote() << kLogPrefix << "⚠️ 没有视频文件，使用原始URL:" << item.originalUrl;
        return item.originalUrl;
    }
    qInfo().noquote() << kLogPrefix << "可用视频文件数量:" << files.size();
    for (int i = 0; i < files.size(); ++i)
        qInfo().noquote() << kLogPrefix << QStringLiteral("视频%1: %2").arg(i).arg(describe(files.at(i)));
    if (!screenPixels) {
        qInfo().noquote() << kLogPrefix
                          << "⚠️ 无法获取主屏幕，使用第一个视频:" << files.first().link;
        return files.first().link;
    }
    const qint64 target = qint64(screenPixels->width()) * qint64(screenPixels->height());
    qInfo().noquote() << kLogPrefix
                      << QStringLiteral("屏幕分辨率: %1x%2, 目标面积: %3")
                             .arg(screenPixels->width())
                             .arg(screenPixels->height())
                             .arg(target);
    const QList<PexelsVideoFile> ordered = sortVideoFilesByPreference(files);
    for (const PexelsVideoFile& file : ordered) {
        if (file.area() >= target) {
            qInfo().noquote() << kLogPrefix << "✅ 选择视频:" << describe(file);
            return file.link;
        }
    }
    qInfo().noquote() << kLogPrefix << "✅ 使用最高质量视频:" << ordered.first().link;
    return ordered.first().link;
}

QString addressFor(const WallpaperItem& item, const QString& resolution, const std::optional<QSize>& screenPixels)
{
    if (item.isVideo) {
        if (resolution == u"original")
            return bestVideoURL(item, screenPixels);
        if (resolution == u"large2x" || resolution == u"large" || resolution == u"medium" || resolution == u"small")
            return videoAtSmallerKey(item, resolution);
        return item.originalUrl;
    }
    if (resolution == u"large2x" || resolution == u"large")
        return item.previewUrl;
    if (resolution == u"medium" || resolution == u"small")
        return item.thumbnailUrl;
    return item.originalUrl; // "original", "large3x" and anything else
}

} // namespace muralis::DownloadAddress
