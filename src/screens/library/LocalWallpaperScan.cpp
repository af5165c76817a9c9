#include "screens/library/LocalWallpaperScan.h"

#include "platform/MediaProbe.h"
#include "screens/library/LocalWallpaperKinds.h"

#include <QCollator>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <filesystem>

namespace muralis::LocalWallpaperScan {

namespace {

// Sizes are read several files at a time: a folder of videos is mostly waiting.
QThreadPool& sizePool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        return p;
    }();
    return *pool;
}

struct Candidate {
    int position = 0;
    QString path;
    bool isVideo = false;
    QSize size;
};

QSize pictureSize(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return {};
    const QSize size = reader.size();
    return size.isValid() ? size : QSize();
}

} // namespace

QStringList sortedNames(QStringList names)
{
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(), [&collator](const QString& a, const QString& b) {
        const int order = collator.compare(a, b);
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

Result scanWallpaperDirectory(const QString& folder, MediaProbe& probe)
{
    namespace fs = std::filesystem;
    Result result;
    const auto failed = [&](const QString& description) {
        qInfo().noquote() << QStringLiteral("Error loading local wallpapers: ") + description;
        result.error = description;
        return result;
    };
    if (folder.isEmpty())
        return failed(QStringLiteral("no folder is set"));

    std::error_code error;
    fs::directory_iterator entries(fs::path(QFile::encodeName(folder).toStdString()), error);
    if (error)
        return failed(QString::fromLocal8Bit(error.message()));
    QStringList names;
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        if (error)
            break;
        names.append(QFile::decodeName(QByteArray::fromStdString(entries->path().filename().string())));
    }
    if (error)
        return failed(QString::fromLocal8Bit(error.message()));

    names = sortedNames(names);
    const QDir dir(folder);
    QList<Candidate> candidates;
    for (int position = 0; position < names.size(); ++position) {
        const std::optional<LocalWallpaperKinds::Kind> kind = LocalWallpaperKinds::kindOf(names.at(position));
        if (!kind)
            continue;
        const QString path = dir.absoluteFilePath(names.at(position));
        // Regular files only (a link to one counts): a folder named "holiday.mp4" is no video.
        if (!QFileInfo(path).isFile())
            continue;
        candidates.append({position, path, *kind == LocalWallpaperKinds::Kind::video, {}});
    }

    QtConcurrent::blockingMap(&sizePool(), candidates, [&probe](Candidate& candidate) {
        if (candidate.isVideo) {
            const MediaInfo info = probe.probe(candidate.path);
            candidate.size = info.hasVideo() ? info.videoSize : QSize();
        } else {
            candidate.size = pictureSize(candidate.path);
        }
    });

    result.items.reserve(candidates.size());
    for (const Candidate& candidate : std::as_const(candidates)) {
        LocalWallpaperItem item;
        item.id = QString::number(candidate.position);
        item.name = QFileInfo(candidate.path).completeBaseName();
        item.imagePath = candidate.path;
        item.isVideo = candidate.isVideo;
        item.width = candidate.size.isValid() ? candidate.size.width() : 0;
        item.height = candidate.size.isValid() ? candidate.size.height() : 0;
        result.items.append(item);
    }
    return result;
}

} // namespace muralis::LocalWallpaperScan
