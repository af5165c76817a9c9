#pragma once

// The program over the rig's fakes with downloaded items already in its library.
// The test stocks the downloads folder before the services start: it writes the
// files it wants and returns the records, which become "downloaded_items.json".
// The records' catalogue addresses point at `catalogue`, a local server of its own.

#include "catalog/DownloadQueue.h"
#include "catalog/DownloadedItem.h"
#include "catalog/LibraryStore.h"
#include "core/GlobalNotificationManager.h"
#include "support/CatalogueFixtures.h"
#include "support/MediaFixtures.h"
#include "support/ServicesRig.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

namespace muralis::test {

// What the media stack says of a file that holds no video.
inline MediaInfo noVideoInside()
{
    MediaInfo info;
    info.outcome = MediaInfo::Outcome::noVideo;
    info.error = QStringLiteral("no video stream");
    return info;
}

struct DownloadFolders {
    QString downloads;  // ".../WallpaperDownloads"
    QString thumbnails; // ".../WallpaperDownloads/Thumbnails"
    QUrl catalogue;     // the base of the records' addresses

    // A record of catalogue item `number` at "large2x", its file `fileName` in the
    // downloads folder (named as the store names it when empty). No file is written.
    DownloadedItem record(int number, bool video, const QString& fileName = {}) const
    {
        DownloadedItem r;
        r.id
            = QStringLiteral("00000000-0000-4000-8000-%1").arg(number + (video ? 500000 : 0), 12, 10, QLatin1Char('0'));
        r.wallpaper.id
            = QStringLiteral("%1_%2").arg(video ? QStringLiteral("video") : QStringLiteral("photo")).arg(number);
        r.resolution = QStringLiteral("large2x");
        r.fileName = fileName.isEmpty()
            ? r.wallpaper.id + QStringLiteral("_large2x") + (video ? QStringLiteral(".mp4") : QStringLiteral(".jpg"))
            : fileName;
        r.filePath = downloads + u'/' + r.fileName;
        r.wallpaper.width = 1920;
        r.wallpaper.height = 1080;
        r.wallpaper.photographer = QStringLiteral("Ana Souza");
        r.wallpaper.avgColor = QStringLiteral("#2A7A8C");
        const QString base
            = catalogue.toString() + (video ? QStringLiteral("/videos/%1/") : QStringLiteral("/photos/%1/"));
        r.wallpaper.thumbnailUrl = base.arg(number) + QStringLiteral("medium.jpg");
        r.wallpaper.previewUrl = base.arg(number) + QStringLiteral("large2x.jpg");
        r.wallpaper.originalUrl
            = base.arg(number) + (video ? QStringLiteral("hd.mp4") : QStringLiteral("original.jpg"));
        r.wallpaper.alt = video ? QStringLiteral("Waves at dusk %1").arg(number)
                                : QStringLiteral("A lake in the hills %1").arg(number);
        r.wallpaper.isVideo = video;
        if (video) {
            r.wallpaper.duration = 12;
            PexelsVideoFile hd;
            hd.id = number;
            hd.quality = QStringLiteral("hd");
            hd.fileType = QStringLiteral("video/mp4");
            hd.width = 1920;
            hd.height = 1080;
            hd.link = base.arg(number) + QStringLiteral("hd.mp4");
            r.wallpaper.videoFiles = QList<PexelsVideoFile>{hd};
        }
        r.downloadDate = QDateTime(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC).addSecs(number);
        return r;
    }
    // A picture file for `record` (and its store thumbnail when `thumbnail`).
    void picture(DownloadedItem& record, QColor color, bool thumbnail = false) const
    {
        MediaFixtures::picture(record.filePath, QSize(640, 360), color);
        if (thumbnail) {
            record.thumbnailPath
                = thumbnails + QStringLiteral("/thumb_") + record.wallpaper.id + QStringLiteral(".jpg");
            LibraryStore::generateThumbnail(record.filePath, *record.thumbnailPath);
        }
    }
};

struct DownloadsRig {
    using Stock = std::function<QList<DownloadedItem>(const DownloadFolders&)>;

    TestHttpServer catalogue;
    QList<DownloadedItem> stocked;
    ServicesRig rig;

    explicit DownloadsRig(const Stock& stock = {})
        : rig(ServicesRig::Options{.prepareDataFolder = [this, stock](const QString& data) {
            const DownloadFolders folders = foldersIn(data);
            QDir().mkpath(folders.thumbnails);
            if (stock)
                stocked = stock(folders);
            QJsonArray records;
            for (const DownloadedItem& record : std::as_const(stocked))
                records.append(record.toJson());
            QFile file(data + QStringLiteral("/downloaded_items.json"));
            if (file.open(QIODevice::WriteOnly))
                file.write(QJsonDocument(records).toJson());
        }})
    {
        [&] { QVERIFY(rig.pumpUntil([this] { return library().isLoaded(); })); }();
    }

    DownloadFolders foldersIn(const QString& data) const
    {
        return {data + QStringLiteral("/WallpaperDownloads"), data + QStringLiteral("/WallpaperDownloads/Thumbnails"),
                catalogue.url()};
    }
    DownloadFolders folders() const { return foldersIn(rig.dir.filePath(QStringLiteral("data"))); }
    LibraryStore& library() { return rig.app().library(); }
    DownloadQueue& downloads() { return rig.app().downloads(); }
    AppServices& app() { return rig.app(); }
    PageServices pageServices() { return rig.pageServices(); }
    // The store's record of catalogue item `originalId`.
    std::optional<DownloadedItem> stored(const QString& originalId)
    {
        for (const DownloadedItem& record : library().downloadedItems())
            if (record.wallpaper.id == originalId)
                return record;
        return std::nullopt;
    }
    // Serves a JPEG for every photo address and a still for every video address.
    void servePictures(QColor color = QColor(0x6a, 0x4c, 0x93))
    {
        catalogue.route("GET", QStringLiteral("/photos/*"),
                        HttpResponse::bytes(CatalogueFixtures::jpeg(QSize(350, 233), color), "image/jpeg"));
        catalogue.route("GET", QStringLiteral("/videos/*"),
                        HttpResponse::bytes(CatalogueFixtures::jpeg(QSize(350, 197), color), "image/jpeg"));
    }
    // Lets due work run: background reads, the store's steps, cache fetches.
    void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            rig.scheduler.runPending();
        }
    }
};

} // namespace muralis::test
