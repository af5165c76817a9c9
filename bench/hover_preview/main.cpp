// Processor time of one hover preview playing in an online grid card, beside the
// cost of decoding the same clip alone with ffmpeg on one thread.
//
//   cmake --build build --target bench_hover_preview
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_hover_preview [--seconds 20]
//
// The card plays the media cache's "small" preview (a 640x360 H.264 clip at 25
// frames per second, as the catalogue's small renditions are) at the grid's usual
// card size. Each measurement runs in a child process of its own. Under an X server
// the server's processor time counts too; offscreen it is not there.

#include "app/AppServices.h"
#include "app/PageServices.h"
#include "catalog/PreviewVideos.h"
#include "kit/VideoPlayer.h"
#include "kit/VideoPlayerView.h"
#include "platform/ProcessSetup.h"
#include "platform/QtScheduler.h"
#include "platform/Scheduler.h"
#include "screens/browse/BrowseServices.h"
#include "screens/browse/CardHoverPreview.h"
#include "screens/browse/WallpaperGridItem.h"
#include "support/FakePlatform.h"
#include "support/ProcessFigures.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QVideoSink>

#include <sys/resource.h>
#include <unistd.h>

using namespace muralis;
using namespace muralis::test;

namespace {

constexpr int kClipSeconds = 10;
constexpr int kWarmUpMs = 2000;
constexpr int kDefaultSeconds = 20;
constexpr qreal kGridWidth = 1100; // the online page's grid in a main window of its default size
constexpr int kColumns = 3;

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Child: a card whose preview is in the cache, under a resting pointer. Prints
// "app=<cpu s> x=<cpu s> seconds=<s> peak=<KiB> frames=<n> painted=<n>".
int playInCard(const QString& clip, int playSeconds)
{
    // The program's services on the real clock and threads, the rest of the platform
    // stood in for; nothing goes to the network.
    QTemporaryDir data;
    QtScheduler scheduler;
    FakePlatform fakes;
    fakes.displays.setScreens({FakeDisplays::screen(1, QStringLiteral("screen"), {0, 0, 1920, 1080})});
    AppServices app(fakes.platform(scheduler, data.path(), {}));
    WallpaperItem item;
    item.id = QStringLiteral("video_1");
    item.isVideo = true;
    if (!QFile::copy(clip, app.previewVideos().videoFile(item.id, QString::fromLatin1(CardHoverPreview::Resolution))))
        return 1;

    // The card never asks for the display choice.
    const BrowseServices services = BrowseServices::from(PageServices(app, {}));
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* card = new WallpaperGridItem(item, WallpaperOrientation::allOrientations, kGridWidth, kColumns, services);
    layout->addWidget(card);
    window.show();
    runEventsFor(500);
    card->handleHover(true);
    runEventsFor(kWarmUpMs);
    if (!card->player() || !card->player()->isPlaying() || !card->videoView())
        return 1;

    const qint64 xServer = xServerPid();
    qint64 delivered = 0;
    QObject::connect(card->player()->videoSink(), &QVideoSink::videoFrameChanged, &window,
                     [&delivered] { ++delivered; });
    const qint64 paintedBefore = card->videoView()->paintedFrames();
    const double appBefore = usageCpuSeconds(RUSAGE_SELF);
    const double xBefore = processCpuSeconds(xServer).value_or(0.0);
    QElapsedTimer wall;
    wall.start();
    runEventsFor(playSeconds * 1000);
    const double elapsed = wall.elapsed() / 1000.0;
    out() << "app=" << usageCpuSeconds(RUSAGE_SELF) - appBefore
          << " x=" << processCpuSeconds(xServer).value_or(0.0) - xBefore << " seconds=" << elapsed
          << " peak=" << usagePeakKiB(RUSAGE_SELF) << " frames=" << delivered
          << " painted=" << card->videoView()->paintedFrames() - paintedBefore << "\n";
    out().flush();
    card->handleHover(false);
    return 0;
}

// Child: the same preview player with nothing drawn, only its frames taken from the
// sink: the cost of decoding inside the program.
int playAlone(const QString& clip, int playSeconds)
{
    VideoPlayer player(QUrl::fromLocalFile(clip));
    qint64 delivered = 0;
    QObject::connect(player.videoSink(), &QVideoSink::videoFrameChanged, &player, [&delivered] { ++delivered; });
    player.play();
    runEventsFor(kWarmUpMs);
    if (!player.isPlaying())
        return 1;
    delivered = 0;
    const double appBefore = usageCpuSeconds(RUSAGE_SELF);
    QElapsedTimer wall;
    wall.start();
    runEventsFor(playSeconds * 1000);
    out() << "app=" << usageCpuSeconds(RUSAGE_SELF) - appBefore << " x=0 seconds=" << wall.elapsed() / 1000.0
          << " peak=" << usagePeakKiB(RUSAGE_SELF) << " frames=" << delivered << " painted=-1\n";
    out().flush();
    return 0;
}

// Child: runs a command and prints the CPU time and peak memory of it alone.
int measureCommand(const QStringList& command)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(command.first(), command.mid(1));
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return 1;
    out() << "app=" << usageCpuSeconds(RUSAGE_CHILDREN) << " x=0 seconds=" << kClipSeconds
          << " peak=" << usagePeakKiB(RUSAGE_CHILDREN) << " frames=-1 painted=-1\n";
    return 0;
}

QMap<QString, double> runChild(const QStringList& args)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), args);
    child.waitForFinished(-1);
    return parseFigures(child.readAllStandardOutput());
}

int orchestrate(int playSeconds)
{
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip-360p.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                  QStringLiteral("-i"), QStringLiteral("testsrc2=size=640x360:rate=25:duration=%1").arg(kClipSeconds),
                  QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:v"),
                  QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"), clip});
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0) {
        QTextStream(stderr) << "ffmpeg could not make the clip\n";
        return 1;
    }
    const QSizeF card = WallpaperGridItem::cardSize(WallpaperOrientation::allOrientations, kGridWidth, kColumns);
    out() << "640x360 25 fps H.264 clip of " << kClipSeconds << " s, played " << playSeconds << " s in a "
          << qRound(card.width()) << "x" << qRound(card.height()) << " card after a " << kWarmUpMs / 1000
          << " s warm-up, platform " << QGuiApplication::platformName() << "\n\n";
    out() << "| run | CPU × floor | CPU s per s (app + X server) | peak RSS | frames decoded / painted per s |\n";
    out() << "|---|---|---|---|---|\n";
    double floor = -1;
    auto row = [&floor](const QString& name, const QMap<QString, double>& v) {
        if (v.isEmpty()) {
            out() << "| " << name << " | failed | | | |\n";
            return;
        }
        const double s = v.value(QStringLiteral("seconds"));
        const double perSecond = (v.value(QStringLiteral("app")) + v.value(QStringLiteral("x"))) / s;
        if (floor < 0)
            floor = perSecond;
        out() << "| " << name << " | " << QString::number(perSecond / floor, 'f', 2) << " | "
              << QString::number(perSecond, 'f', 3) << " ("
              << QString::number(v.value(QStringLiteral("app")) / s, 'f', 3) << " + "
              << QString::number(v.value(QStringLiteral("x")) / s, 'f', 3) << ") | "
              << QString::number(v.value(QStringLiteral("peak")) / 1024.0, 'f', 0) << " MiB | "
              << (v.value(QStringLiteral("frames")) < 0
                      ? QStringLiteral("-")
                      : QString::number(v.value(QStringLiteral("frames")) / s, 'f', 1))
              << " / "
              << (v.value(QStringLiteral("painted")) < 0
                      ? QStringLiteral("-")
                      : QString::number(v.value(QStringLiteral("painted")) / s, 'f', 1))
              << " |\n";
        out().flush();
    };
    row(QStringLiteral("decode floor: ffmpeg -threads 1 -f null"),
        runChild({QStringLiteral("--measure"), QStringLiteral("ffmpeg"), QStringLiteral("-loglevel"),
                  QStringLiteral("error"), QStringLiteral("-threads"), QStringLiteral("1"), QStringLiteral("-i"), clip,
                  QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")}));
    row(QStringLiteral("preview player alone, frames into its sink"),
        runChild({QStringLiteral("--alone"), clip, QStringLiteral("--seconds"), QString::number(playSeconds)}));
    row(QStringLiteral("hover preview in a card"),
        runChild({QStringLiteral("--card"), clip, QStringLiteral("--seconds"), QString::number(playSeconds)}));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    muralis::prepareProcessEnvironment();
    QLoggingCategory::setFilterRules(QStringLiteral("qt.multimedia.*.debug=false"));
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.value(0) == QStringLiteral("--measure"))
        return measureCommand(args.mid(1));
    auto option = [&args](const QString& name, const QString& fallback) {
        const int i = args.indexOf(name);
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
    };
    const int playSeconds = option(QStringLiteral("--seconds"), QString::number(kDefaultSeconds)).toInt();
    if (const QString clip = option(QStringLiteral("--alone"), {}); !clip.isEmpty())
        return playAlone(clip, playSeconds);
    if (const QString clip = option(QStringLiteral("--card"), {}); !clip.isEmpty())
        return playInCard(clip, playSeconds);
    return orchestrate(playSeconds);
}
