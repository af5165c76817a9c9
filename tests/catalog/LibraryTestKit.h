#pragma once

// A library store and its download queue over temporary folders, the virtual clock
// and real notices (put up by the program's follower of the downloads), for the
// library and download tests.

#include "app/DownloadNotices.h"
#include "catalog/CacheFolder.h"
#include "catalog/DownloadQueue.h"
#include "catalog/LibraryStore.h"
#include "catalog/PreviewVideos.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "core/SharedInstance.h"
#include "engine/DisplayManager.h"
#include "platform/QtScheduler.h"
#include "platform/fake/FakeDisplays.h"
#include "platform/fake/FakeMediaProbe.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeUserDefaults.h"
#include "support/CatalogueFixtures.h"
#include "support/NoticeChecks.h"
#include "support/PumpUntil.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace muralis::test {

inline WallpaperItem photoItem(qint64 number, const QUrl& base)
{
    WallpaperItem item;
    item.id = QStringLiteral("photo_%1").arg(number);
    item.width = 1920;
    item.height = 1080;
    item.photographer = QStringLiteral("Ana Souza");
    item.photographerUrl = QStringLiteral("https://example.invalid/ana");
    item.avgColor = QStringLiteral("#2A7A8C");
    item.thumbnailUrl = base.toString() + QStringLiteral("/photos/%1/medium.jpg").arg(number);
    item.previewUrl = base.toString() + QStringLiteral("/photos/%1/large2x.jpg").arg(number);
    item.originalUrl = base.toString() + QStringLiteral("/photos/%1/original.jpg").arg(number);
    item.alt = QStringLiteral("A lake");
    return item;
}

inline PexelsVideoFile videoFile(qint64 id, const QString& link, const QString& quality, int width, int height)
{
    PexelsVideoFile file;
    file.id = id;
    file.quality = quality;
    file.fileType = QStringLiteral("video/mp4");
    file.width = width;
    file.height = height;
    file.link = link;
    return file;
}

// A video with renditions hd 1920x1080, sd 960x540 and uhd 3840x2160 under "/videos/<n>/".
inline WallpaperItem videoItem(qint64 number, const QUrl& base)
{
    const QString folder = base.toString() + QStringLiteral("/videos/%1/").arg(number);
    WallpaperItem item;
    item.id = QStringLiteral("video_%1").arg(number);
    item.width = 1920;
    item.height = 1080;
    item.photographer = QStringLiteral("Kenji Tanaka");
    item.avgColor = QStringLiteral("#2C2C2E");
    item.thumbnailUrl = folder + QStringLiteral("still.jpg");
    item.previewUrl = folder + QStringLiteral("still.jpg");
    item.originalUrl = folder + QStringLiteral("uhd.mp4");
    item.alt = QStringLiteral("Video by Kenji Tanaka");
    item.isVideo = true;
    item.duration = 12;
    item.videoFiles
        = QList<PexelsVideoFile>{videoFile(11, folder + QStringLiteral("hd.mp4"), QStringLiteral("hd"), 1920, 1080),
                                 videoFile(12, folder + QStringLiteral("sd.mp4"), QStringLiteral("sd"), 960, 540),
                                 videoFile(13, folder + QStringLiteral("uhd.mp4"), QStringLiteral("uhd"), 3840, 2160)};
    return item;
}

// The video the download tests serve: the first bytes of an MP4 and some more, which
// the rig's probe takes for a whole 12 s clip.
inline const QByteArray& fakeClip()
{
    static const QByteArray clip = CatalogueFixtures::mp4Bytes("the rest of the clip");
    return clip;
}

class LibraryRig {
public:
    // The store's own clock: the virtual one (work runs on the main thread when the
    // test lets it), or the real scheduler (timers, and work on worker threads).
    enum class Clock { virtualTime, realThreads };

    explicit LibraryRig(Clock clock = Clock::virtualTime) : m_clock(clock)
    {
        QDir().mkpath(dataFolder());
        QImage frame(16, 9, QImage::Format_RGB32);
        frame.fill(Qt::darkCyan);
        probe.setVideoContent(fakeClip(), QSize(1920, 1080), 12'000, frame);
        displays.setScreens({FakeDisplays::screen(1, QStringLiteral("Main"), {0, 0, 1920, 1080})});
    }

    QString dataFolder() const { return root.filePath(QStringLiteral("data")); }
    QString downloads() const { return dataFolder() + QStringLiteral("/WallpaperDownloads"); }
    QString thumbnails() const { return downloads() + QStringLiteral("/Thumbnails"); }
    QString downloadsFile() const { return dataFolder() + QStringLiteral("/downloaded_items.json"); }
    QString favoritesFile() const { return dataFolder() + QStringLiteral("/favorite_items.json"); }
    QString journalFile() const { return dataFolder() + QStringLiteral("/downloads_in_flight.json"); }

    // Makes the store and its download queue (with `mediaProbe`, else the rig's fake
    // one) and waits until both files are read.
    LibraryStore& open(MediaProbe* mediaProbe = nullptr)
    {
        close();
        MediaProbe& media = mediaProbe ? *mediaProbe : probe;
        store = std::make_unique<LibraryStore>(dataFolder(), storeScheduler(), notices, media);
        queue = std::make_unique<DownloadQueue>(
            *store, storeScheduler(), [this] { return displayManager.mainScreen(); }, media);
        cacheFolder = std::make_unique<CacheFolder>(
            dataFolder(), storeScheduler(), [] { return CacheCleanupFrequency::never; }, [] { return false; });
        previews = std::make_unique<PreviewVideos>(*cacheFolder, storeScheduler());
        downloadNotices = std::make_unique<DownloadNotices>(
            *queue, *previews, notices, localization, [this](const QString& itemId, const QString& resolution) {
                return awaitedBySetting && awaitedBySetting(itemId, resolution);
            });
        QObject::connect(queue.get(), &DownloadQueue::downloadFinished,
                         [this](const DownloadOutcome& outcome) { completions.append(outcome); });
        QObject::connect(queue.get(), &DownloadQueue::downloadProgressUpdated,
                         [this](const DownloadProgress& update) { progressReports.append(update); });
        [&] { QVERIFY(pumpUntil([this] { return store->isLoaded(); })); }();
        return *store;
    }

    ~LibraryRig() { close(); }

    // Ends the queue's follower and the queue, then the store, as the program does:
    // once the work on the workers ran out, and what their ends hand over too.
    void close()
    {
        storeScheduler().finishBackgroundWork();
        downloadNotices.reset();
        previews.reset();
        cacheFolder.reset();
        queue.reset();
        store.reset();
        storeScheduler().finishBackgroundWork();
    }

    Scheduler& storeScheduler()
    {
        return m_clock == Clock::realThreads ? static_cast<Scheduler&>(threads) : static_cast<Scheduler&>(scheduler);
    }

    // Runs the event loop and the virtual clock's due work until `done` holds.
    template<typename Predicate>
    bool pumpUntil(Predicate done, int timeoutMs = 10000)
    {
        return test::pumpUntil(scheduler, std::move(done), timeoutMs);
    }
    // Lets every queued step run (writes, deletions), with `span` of virtual time.
    void settle(std::chrono::milliseconds span = std::chrono::milliseconds(0))
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            scheduler.advance(span);
            span = std::chrono::milliseconds(0);
        }
    }

    QStringList errorNotices() const { return test::errorNotices(notices); }

    static QJsonArray readArray(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).array();
    }
    // The names the journal of downloads in flight lists, whoever noted them.
    static QStringList journalNames(const QString& path)
    {
        QStringList names;
        for (const QJsonValue& entry : readArray(path))
            names << (entry.isString() ? entry.toString() : entry.toObject().value(u"name").toString());
        return names;
    }
    static void writeBytes(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray readBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir root;
    FakeScheduler scheduler{FakeScheduler::BackgroundWork::onWorkerThread};
    QtScheduler threads; // the real scheduler, for Clock::realThreads
    FakeUserDefaults defaults;
    FakeDisplays displays; // one 1920 x 1080 screen
    FakeMediaProbe probe;  // knows fakeClip() as a whole video, and no other
    LocalizationManager localization{defaults, {QStringLiteral("en")}};
    SharedInstance<LocalizationManager>::Publication published{localization}; // the store's texts come from it
    DisplayManager displayManager{displays, scheduler};                       // the main screen, for the downloads
    GlobalNotificationManager notices{scheduler};
    std::unique_ptr<LibraryStore> store;
    std::unique_ptr<DownloadQueue> queue; // over `store`, ends before it
    std::unique_ptr<CacheFolder> cacheFolder;
    std::unique_ptr<PreviewVideos> previews;          // the preview videos, beside the queue
    std::unique_ptr<DownloadNotices> downloadNotices; // follows the queue, ends first
    // Whether a request to set a wallpaper waits for a download (the engine's answer).
    DownloadNotices::AwaitedBySetting awaitedBySetting;
    QList<DownloadOutcome> completions;      // the opened store's, in order
    QList<DownloadProgress> progressReports; // the opened store's, in order

private:
    Clock m_clock;
};

} // namespace muralis::test
