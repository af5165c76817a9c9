// The memory the local wallpapers page takes for a folder of 60 short videos, beside
// the reference measured in the same process just before: the same page on an
// empty folder. The page runs as in the program (its scan, the card pictures read
// on the worker pool by GStreamer, the program's allocator settings) over the
// program's services, with the platform's fakes for everything else. It waits
// until every card shows its picture, then reads the resident memory (VmRSS) and
// its peak since the empty page (VmHWM, reset in between).
//
//   build/bench/bench_local_page_memory [--videos N] [--runs N]   (60 videos, 3 runs)
//
// Each run makes a fresh page, so later runs show what stays behind.

#include "app/AppServices.h"
#include "core/LocalizationManager.h"
#include "core/SettingsManager.h"
#include "platform/GStreamerMediaProbe.h"
#include "platform/ProcessSetup.h"
#include "platform/QtScheduler.h"
#include "platform/Scheduler.h"
#include "screens/library/LocalWallpaperItemView.h"
#include "screens/library/LocalWallpapersView.h"
#include "support/FakePlatform.h"
#include "support/MediaFixtures.h"
#include "support/ProcessFigures.h"
#include "support/TestPageContext.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

using namespace muralis;
using namespace muralis::test;

namespace {

constexpr int kSettleMs = 3000; // after the last card picture: late frees and trims
constexpr int kCardsWaitMs = 120'000;

double mib(qint64 kib)
{
    return double(kib) / 1024.0;
}

qint64 residentKiB()
{
    return processStatusKiB(QStringLiteral("self"), "VmRSS").value_or(0);
}

qint64 peakKiB()
{
    return processStatusKiB(QStringLiteral("self"), "VmHWM").value_or(0);
}

// Starts counting the peak resident memory anew (Linux 4.0 and later).
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool makeVideos(const QString& folder, int count)
{
    const QString source = QDir(folder).filePath(QStringLiteral("source.tmp"));
    if (!MediaFixtures::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("testsrc=size=1920x1080:rate=30"), QStringLiteral("-t"),
                                QStringLiteral("2"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-f"),
                                QStringLiteral("mp4")},
                               source))
        return false;
    for (int i = 0; i < count; ++i) {
        if (!QFile::copy(source, QDir(folder).filePath(QStringLiteral("clip-%1.mp4").arg(i, 3, 10, QLatin1Char('0')))))
            return false;
    }
    return QFile::remove(source);
}

// The page on `folder`, in a window of the program's size; gone when this ends.
struct Page {
    Page(AppServices& services, const QString& folder)
    {
        services.settings().setLocalWallpaperPath(QUrl::fromLocalFile(folder));
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The page's sheets set through the library's own road; the display choice is never asked for.
        context = std::make_unique<RecordingPageContext>(PageServices(services, {}), window.get());
        view = new LocalWallpapersView(*context);
        layout->addWidget(view);
        window->resize(1280, 854);
        window->show();
    }
    // Every card shows its picture (or the page holds no card).
    bool settled() const
    {
        const QList<LocalWallpaperItemView*> cards = view->shownCards();
        return std::all_of(cards.cbegin(), cards.cend(),
                           [](const LocalWallpaperItemView* card) { return card->hasThumbnail(); });
    }
    int cards() const { return int(view->shownCards().size()); }

    std::unique_ptr<QWidget> window;
    std::unique_ptr<RecordingPageContext> context;
    LocalWallpapersView* view = nullptr; // owned by the window
};

// Waits until `page` lists `expected` cards, each with its picture; the time it took.
std::optional<double> settle(const Page& page, int expected)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kCardsWaitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (page.cards() == expected && page.settled())
            return timer.elapsed() / 1000.0;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char* argv[])
{
    prepareProcessEnvironment();
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int videos = 60;
    int runs = 3;
    const QStringList arguments = app.arguments();
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--videos")); at >= 0 && at + 1 < arguments.size())
        videos = std::max(1, arguments.at(at + 1).toInt());
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--runs")); at >= 0 && at + 1 < arguments.size())
        runs = std::max(1, arguments.at(at + 1).toInt());

    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty"));
    const QString full = dir.filePath(QStringLiteral("videos"));
    std::printf("Making %d videos (2 s 1080p H.264)...\n", videos);
    if (!dir.isValid() || !QDir().mkpath(empty) || !QDir().mkpath(full) || !makeVideos(full, videos)) {
        std::fprintf(stderr, "could not make the folder (is ffmpeg installed?)\n");
        return 1;
    }

    // The program's services over fakes, but with the real clock, worker pool and media stack.
    QtScheduler scheduler;
    GStreamerMediaProbe probe;
    FakePlatform fakes;
    AppPlatform platform
        = fakes.platform(scheduler, dir.filePath(QStringLiteral("data")), AppConfig{}, {.mediaProbe = &probe});
    AppServices services(platform);
    services.localization().setLanguage(SupportedLanguage::english);

    std::printf("\n%-44s %10s %10s %8s\n", "page", "resident", "peak", "cards");
    qint64 reference = 0;
    {
        Page page(services, empty);
        if (!settle(page, 0)) {
            std::fprintf(stderr, "the empty page did not settle\n");
            return 1;
        }
        waitMs(kSettleMs);
        reference = residentKiB();
        std::printf("%-44s %7.1f MiB %10s %8d\n", "reference: the page on an empty folder", mib(reference), "-", 0);
    }
    for (int run = 1; run <= runs; ++run) {
        waitMs(kSettleMs);
        resetPeak();
        Page page(services, full);
        const std::optional<double> seconds = settle(page, videos);
        if (!seconds) {
            std::fprintf(stderr, "run %d: the cards did not all get their pictures\n", run);
            return 1;
        }
        waitMs(kSettleMs);
        const qint64 resident = residentKiB();
        const qint64 peak = peakKiB();
        std::printf("%-44s %7.1f MiB %6.1f MiB %8d   (+%.1f MiB, peak +%.1f MiB, pictures after %.1f s)\n",
                    qPrintable(QStringLiteral("run %1: the page on %2 videos").arg(run).arg(videos)), mib(resident),
                    mib(peak), page.cards(), mib(resident - reference), mib(peak - reference), *seconds);
    }
    return 0;
}
