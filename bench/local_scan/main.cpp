// The local wallpapers page on a large folder: 400 JPEG pictures of 4000×3000 and
// 100 short 1080p H.264 videos. Measures the scan that lists them with their sizes
// (off the GUI thread, as the page runs it) and the pictures of the first 15 cards
// read at card size on the worker pool, beside two references taken in the same
// run: the bare listing of the names, and the same 15 pictures decoded whole on
// one thread. Last, a 256 MiB video is imported through the page's model while a
// 10 ms timer runs on the GUI thread: the longest gap between its ticks is the
// longest the window could not answer.
//
//   build/bench/bench_local_scan [--runs N]   (5 runs unless told)

#include "catalog/LocalWallpaperKinds.h"
#include "catalog/LocalWallpaperScan.h"
#include "catalog/LocalWallpapersModel.h"
#include "platform/GStreamerMediaProbe.h"
#include "platform/ProcessSetup.h"
#include "platform/QtScheduler.h"
#include "platform/Scheduler.h"
#include "screens/library/LibraryThumbnails.h"
#include "support/MediaFixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <cstdio>

using namespace muralis;
using namespace muralis::test;

namespace {

constexpr int kPictures = 400;
constexpr int kVideos = 100;
constexpr int kFirstCards = 15;
constexpr qint64 kImportBytes = qint64(256) << 20;
const QSize kPictureSize(4000, 3000);
const QSize kCardPixels(320, 180);

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

bool makeFolder(const QString& folder)
{
    // One picture with some detail, so it codes to a realistic size.
    QImage picture(kPictureSize, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, kPictureSize.height());
    sky.setColorAt(0, QColor(0x2a, 0x5f, 0x9e));
    sky.setColorAt(1, QColor(0xf0, 0xb0, 0x70));
    painter.fillRect(picture.rect(), sky);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 400; ++i) {
        painter.setBrush(QColor::fromHsv((i * 37) % 360, 120, 200, 90));
        painter.drawEllipse(QPoint((i * 997) % kPictureSize.width(), (i * 613) % kPictureSize.height()), 40 + i % 90,
                            30 + i % 70);
    }
    painter.end();
    const QString pictureSource = QDir(folder).filePath(QStringLiteral("source.jpg.tmp"));
    const QString videoSource = QDir(folder).filePath(QStringLiteral("source.mp4.tmp"));
    if (!picture.save(pictureSource, "JPEG", 90))
        return false;
    if (!MediaFixtures::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("testsrc=size=1920x1080:rate=30"), QStringLiteral("-t"),
                                QStringLiteral("2"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-f"),
                                QStringLiteral("mp4")},
                               videoSource))
        return false;
    // Every fifth entry in name order is a video, so the first cards hold both kinds.
    int pictures = 0;
    int videos = 0;
    for (int i = 0; i < kPictures + kVideos; ++i) {
        const bool video = i % 5 == 0 && videos < kVideos;
        const QString name = QStringLiteral("item-%1.%2")
                                 .arg(i, 4, 10, QLatin1Char('0'))
                                 .arg(video ? QStringLiteral("mp4") : QStringLiteral("jpg"));
        if (!QFile::copy(video ? videoSource : pictureSource, QDir(folder).filePath(name)))
            return false;
        (video ? videos : pictures)++;
    }
    QFile::remove(pictureSource);
    QFile::remove(videoSource);
    return pictures == kPictures && videos == kVideos;
}

} // namespace

int main(int argc, char* argv[])
{
    prepareProcessEnvironment();
    QGuiApplication app(argc, argv);
    int runs = 5;
    const QStringList arguments = app.arguments();
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--runs")); at >= 0 && at + 1 < arguments.size())
        runs = std::max(1, arguments.at(at + 1).toInt());

    QTemporaryDir dir;
    std::printf("Making %d pictures (%dx%d JPEG) and %d videos (2 s 1080p H.264)...\n", kPictures, kPictureSize.width(),
                kPictureSize.height(), kVideos);
    if (!dir.isValid() || !makeFolder(dir.path())) {
        std::fprintf(stderr, "could not make the folder (is ffmpeg installed?)\n");
        return 1;
    }
    const QString folder = dir.path();
    GStreamerMediaProbe probe;
    QtScheduler scheduler;

    QList<double> bare;
    QList<double> scans;
    QList<double> cards;
    QList<double> wholes;
    qsizetype listed = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        bare << timer.nsecsElapsed() / 1e6;

        // The page's scan runs on a worker of the global pool.
        timer.restart();
        const LocalWallpaperScan::Result scan
            = QtConcurrent::run([&] {
                  return LocalWallpaperScan::scanWallpaperDirectory(folder, probe, scheduler);
              }).result();
        scans << timer.nsecsElapsed() / 1e6;
        listed = scan.items.size();
        if (names.size() != kPictures + kVideos || listed != kPictures + kVideos) {
            std::fprintf(stderr, "listed %lld of %d\n", qlonglong(listed), kPictures + kVideos);
            return 1;
        }

        // The first cards read their pictures at card size, each on a worker.
        const QList<LocalWallpaperItem> first = scan.items.mid(0, kFirstCards);
        timer.restart();
        const QList<QImage> images = QtConcurrent::blockingMapped(first, [&probe](const LocalWallpaperItem& item) {
            return item.isVideo ? LibraryThumbnails::videoFrameFilling(probe, item.imagePath, 1000, kCardPixels)
                                : LibraryThumbnails::decodeFilling(item.imagePath, kCardPixels);
        });
        cards << timer.nsecsElapsed() / 1e6;
        if (std::any_of(images.cbegin(), images.cend(), [](const QImage& image) { return image.isNull(); })) {
            std::fprintf(stderr, "a card's picture did not load\n");
            return 1;
        }

        // Reference: the same pictures decoded whole, one after the other.
        timer.restart();
        for (const LocalWallpaperItem& item : first) {
            if (!item.isVideo)
                QImageReader(item.imagePath).read();
            else
                probe.frameAt(item.imagePath, 1000, {}, nullptr, MediaProbe::Seek::exact);
        }
        wholes << timer.nsecsElapsed() / 1e6;
    }

    // A large import while the GUI thread keeps ticking.
    QTemporaryDir sources;
    const QString big = sources.filePath(QStringLiteral("big film.mp4"));
    {
        QFile file(big);
        const QByteArray block(1 << 20, 'v');
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        for (qint64 written = 0; written < kImportBytes; written += block.size())
            file.write(block);
    }
    LocalWallpapersModel model(scheduler, probe, [&folder] { return folder; });
    QEventLoop loop;
    QObject::connect(&model, &LocalWallpapersModel::isLoadingChanged, &loop, [&] {
        if (!model.isLoading())
            loop.quit();
    });
    QElapsedTimer gap;
    double longestGap = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, gap.nsecsElapsed() / 1e6);
        gap.restart();
    });
    QElapsedTimer importTimer;
    importTimer.start();
    gap.start();
    tick.start();
    model.uploadFiles({QUrl::fromLocalFile(big)});
    loop.exec();
    tick.stop();
    const double importMs = importTimer.nsecsElapsed() / 1e6;

    // The first run pays for loading the media plug-ins; later ones show the steady cost.
    std::printf("\n%-58s %10s %10s\n", "ms", "first run", "median");
    const auto row = [](const char* what, const QList<double>& values) {
        std::printf("%-58s %10.1f %10.1f\n", what, values.first(), median(values));
    };
    row("reference: names of the 500 entries, no sizes", bare);
    row("scan: 500 entries with sizes (videos probed in process)", scans);
    row("first 15 cards' pictures at 320x180, worker pool", cards);
    row("reference: the same 15 decoded whole on one thread", wholes);
    std::printf("%-58s %10.1f\n", "import of a 256 MiB video, then the scan of 501 entries", importMs);
    std::printf("%-58s %10.1f\n", "  longest gap of a 10 ms GUI timer meanwhile", longestGap);
    std::printf("\nlisted %lld entries; %d runs; %d worker threads\n", qlonglong(listed), runs,
                QThreadPool::globalInstance()->maxThreadCount());
    return 0;
}
