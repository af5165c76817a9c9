// Loads the grid thumbnails of a page of 80 catalogue items through the media cache,
// from a local HTTP server on its own thread: first cold (network, decode, disk
// write), then after a restart of the cache (from disk), then again (from memory).
// Prints the time until the last thumbnail arrived and the peak resident memory.
//
//   build/bench_thumbnails [--items N]

#include "catalog/CacheFolder.h"
#include "catalog/PexelsPhotosResponse.h"
#include "catalog/ThumbnailCache.h"
#include "catalog/UrlPolicy.h"
#include "catalog/WallpaperItem.h"
#include "platform/ProcessSetup.h"
#include "platform/QtScheduler.h"
#include "platform/Scheduler.h"
#include "support/CatalogueFixtures.h"
#include "support/ProcessFigures.h"
#include "support/TestHttpServer.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace muralis;
using namespace muralis::test;

namespace {

constexpr int kDefaultItems = 80;
constexpr int kGiveUpMs = 60'000;

// Peak resident memory of this process in MiB, and a reset of it where the kernel
// allows, so each phase reports its own peak.
double peakMemoryMiB()
{
    const std::optional<qint64> peak = processStatusKiB(QStringLiteral("self"), "VmHWM");
    return peak ? double(*peak) / 1024.0 : -1;
}

void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct Phase {
    const char* name;
    double ms = 0;
    int loaded = 0;
    double peakMiB = 0;
};

// Asks the cache for every thumbnail as the grid cards do and waits for the last.
Phase loadAll(const char* name, ThumbnailCache& cache, const QList<WallpaperItem>& items, bool waitForFiles)
{
    Phase phase{name};
    resetPeakMemory();
    int answered = 0;
    int saved = 0;
    QEventLoop loop;
    QObject::connect(&cache, &ThumbnailCache::thumbnailSaved, &loop, [&] {
        if (++saved >= items.size() && answered >= items.size())
            loop.quit();
    });
    QTimer::singleShot(kGiveUpMs, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    for (const WallpaperItem& item : items) {
        cache.loadThumbnail(item, nullptr, [&](const QImage& image) {
            if (!image.isNull())
                ++phase.loaded;
            if (++answered == items.size()) {
                phase.ms = double(timer.nsecsElapsed()) / 1e6;
                if (!waitForFiles || saved >= items.size())
                    loop.quit();
            }
        });
    }
    if (answered < items.size() || (waitForFiles && saved < items.size()))
        loop.exec();
    phase.peakMiB = peakMemoryMiB();
    return phase;
}

} // namespace

int main(int argc, char* argv[])
{
    prepareProcessEnvironment();
    QGuiApplication app(argc, argv);
    setApplicationIdentity();
    test::TestLocalization localization;     // the cache's log lines read their texts
    UrlPolicy::allowEveryLocalAddress(true); // the thumbnails come from a server of its own on 127.0.0.1
    const QStringList args = app.arguments();
    const int index = args.indexOf(QStringLiteral("--items"));
    const int count = index >= 0 && index + 1 < args.size() ? args.at(index + 1).toInt() : kDefaultItems;

    // The server answers on its own thread, so its work is not counted as the cache's.
    QThread serverThread;
    serverThread.start();
    TestHttpServer* server = nullptr;
    QObject anchor;
    anchor.moveToThread(&serverThread);
    QMetaObject::invokeMethod(
        &anchor,
        [&] {
            server = new TestHttpServer;
            // Every thumbnail is a 350x197 JPEG, the catalogue's "medium" size for a 16:9 photo.
            const QByteArray jpeg = CatalogueFixtures::jpeg(QSize(350, 197));
            server->route("GET", QStringLiteral("/media/photos/*"), HttpResponse::bytes(jpeg, "image/jpeg"));
        },
        Qt::BlockingQueuedConnection);

    QList<QJsonObject> photos;
    for (int i = 1; i <= count; ++i)
        photos << CatalogueFixtures::photo(1000 + i, server->url());
    const QJsonObject page = QJsonDocument::fromJson(CatalogueFixtures::photosPage(photos, 1, count)).object();
    const std::optional<PexelsPhotosResponse> response = PexelsPhotosResponse::fromJson(page);
    if (!response) {
        std::fprintf(stderr, "could not read the catalogue page\n");
        return 1;
    }
    QList<WallpaperItem> items;
    for (const PexelsPhoto& photo : response->photos)
        items << WallpaperItem::fromPhoto(photo);

    QTemporaryDir data;
    QtScheduler scheduler;
    QList<Phase> phases;
    {
        CacheFolder folder(
            data.path(), scheduler, [] { return CacheCleanupFrequency::weekly; }, [] { return false; });
        ThumbnailCache cache(folder, scheduler);
        phases << loadAll("cold (network, decode, write)", cache, items, true);
    }
    {
        CacheFolder folder(
            data.path(), scheduler, [] { return CacheCleanupFrequency::weekly; }, [] { return false; });
        ThumbnailCache restarted(folder, scheduler);
        phases << loadAll("warm (from disk after restart)", restarted, items, false);
        phases << loadAll("warm (from memory)", restarted, items, false);
    }

    std::printf("thumbnails: %d items, %dx%d JPEG, local HTTP server, %d CPU threads\n", int(items.size()), 350, 197,
                QThread::idealThreadCount());
    for (const Phase& phase : phases)
        std::printf("  %-32s last thumbnail after %8.1f ms  (%d/%d loaded)  peak RSS %.1f MiB\n", phase.name, phase.ms,
                    phase.loaded, int(items.size()), phase.peakMiB);

    QMetaObject::invokeMethod(
        &anchor, [&] { delete server; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    bool ok = true;
    for (const Phase& phase : phases)
        ok = ok && phase.loaded == items.size();
    return ok ? 0 : 1;
}
