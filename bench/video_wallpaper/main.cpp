// Processor time and memory of a 1080p video wallpaper, for both video surfaces,
// beside the cost of decoding the same clip alone with ffmpeg on one thread.
//
//   cmake --build build --target bench_video_wallpaper
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_video_wallpaper [--seconds 20]
//
// The program runs each measurement in a child process of its own, so that peak
// memory belongs to one surface only.

#include "engine/DisplayManager.h"
#include "engine/MediaWallpaperPlayer.h"
#include "engine/QtVideoWallpaperBackend.h"
#include "engine/VideoSinkWidget.h"
#include "engine/VideoWallpaperManager.h"
#include "engine/WindowMonitorManager.h"
#include "platform/NotificationCenter.h"
#include "platform/ProcessSetup.h"
#include "platform/QtDisplays.h"
#include "platform/X11DesktopWindow.h"
#include "platform/X11WindowList.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QVideoSink>

#include <sys/resource.h>
#include <unistd.h>

using namespace muralis;

namespace {

constexpr int kClipSeconds = 10;
constexpr int kWarmUpMs = 2000;
constexpr int kDefaultSeconds = 20;

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

double seconds(const timeval& t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long peakKiB(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss;
}

// The X server this process draws on, when it is a local Xvfb: its CPU time counts too.
qint64 findXServer()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile cmdline("/proc/" + entry + "/cmdline");
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> args = cmdline.readAll().split('\0');
        if (!args.isEmpty() && args.first().endsWith("Xvfb") && args.contains(display.toUtf8()))
            return pid;
    }
    return -1;
}

double processCpuSeconds(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (pid < 0 || !stat.open(QIODevice::ReadOnly))
        return 0.0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // Fields 14 and 15 of the file (utime, stime) are 11 and 12 after the name.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// Child: plays the clip as the wallpaper and prints "app=<cpu s> x=<cpu s> seconds=<s> peak=<KiB> frames=<n>".
int playAsWallpaper(const QString& clip, VideoWallpaperWindow::Surface surface, int playSeconds)
{
    if (QGuiApplication::platformName() != "xcb") {
        QTextStream(stderr) << "needs an X server (run under xvfb-run)\n";
        return 2;
    }
    QtDisplays displays;
    X11WindowList windowList;
    X11DesktopWindow desktopWindow;
    QtVideoWallpaperBackend backend(desktopWindow, surface);
    NotificationCenter center;
    DisplayManager displayManager(displays, Scheduler::shared());
    WindowMonitorManager monitor(displays, windowList, Scheduler::shared(), center);
    VideoWallpaperManager::Settings settings;
    settings.dynamicWallpaperVolume = [] { return 0.0; };
    settings.improvedMenuBarSync = [] { return false; };
    settings.intelligentWallpaperControl = [] { return false; };
    VideoWallpaperManager manager(displayManager, monitor, backend, Scheduler::shared(), center, settings);

    QEventLoop loop;
    bool started = false;
    manager.startVideoWallpaper(clip, DisplayTarget::all(), [&](bool ok, std::optional<QString>) {
        started = ok;
        loop.quit();
    });
    loop.exec();
    if (!started)
        return 1;
    QTimer::singleShot(kWarmUpMs, &loop, &QEventLoop::quit);
    loop.exec();

    const qint64 xServer = findXServer();
    auto* window = static_cast<VideoWallpaperWindow*>(manager.wallpaperWindows().at(0));
    const qint64 paintedBefore = window->sinkWidget() ? window->sinkWidget()->paintedFrames() : 0;
    // Frames the player hands to the surface, whichever surface it is.
    auto& player = static_cast<MediaWallpaperPlayer*>(manager.players().at(0))->mediaPlayer();
    qint64 delivered = 0;
    QObject::connect(player.videoSink(), &QVideoSink::videoFrameChanged, &loop, [&delivered] { ++delivered; });
    const double appBefore = cpuSeconds(RUSAGE_SELF);
    const double xBefore = processCpuSeconds(xServer);
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(playSeconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double elapsed = wall.elapsed() / 1000.0;
    const double app = cpuSeconds(RUSAGE_SELF) - appBefore;
    const double x = processCpuSeconds(xServer) - xBefore;
    const qint64 painted = window->sinkWidget() ? window->sinkWidget()->paintedFrames() - paintedBefore : -1;
    out() << "app=" << app << " x=" << x << " seconds=" << elapsed << " peak=" << peakKiB(RUSAGE_SELF)
          << " frames=" << delivered << " painted=" << painted << "\n";
    out().flush();
    manager.stopVideoWallpaper();
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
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
    out() << "app=" << cpuSeconds(RUSAGE_CHILDREN) << " x=0 seconds=" << kClipSeconds
          << " peak=" << peakKiB(RUSAGE_CHILDREN) << " frames=-1 painted=-1\n";
    return 0;
}

QMap<QString, double> runChild(const QStringList& args, bool withOpenGL = false)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    if (withOpenGL) {
        // QVideoWidget draws through OpenGL, which the program otherwise leaves off.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_XCB_GL_INTEGRATION", "xcb_glx");
        child.setProcessEnvironment(env);
    }
    child.start(QCoreApplication::applicationFilePath(), args);
    child.waitForFinished(-1);
    QMap<QString, double> values;
    for (const QByteArray& part : child.readAllStandardOutput().trimmed().split(' ')) {
        const QList<QByteArray> kv = part.split('=');
        if (kv.size() == 2)
            values.insert(QString::fromUtf8(kv.at(0)), kv.at(1).toDouble());
    }
    return values;
}

int orchestrate(int playSeconds)
{
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip-1080p.mp4");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-loglevel", "error", "-f", "lavfi", "-i",
                            QString("testsrc2=size=1920x1080:rate=30:duration=%1").arg(kClipSeconds), "-pix_fmt",
                            "yuv420p", "-c:v", "libx264", "-preset", "veryfast", clip});
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0) {
        QTextStream(stderr) << "ffmpeg could not make the clip\n";
        return 1;
    }
    out() << "1080p30 H.264 clip of " << kClipSeconds << " s, wallpaper played " << playSeconds
          << " s after a " << kWarmUpMs / 1000 << " s warm-up\n\n";
    out() << "| run | CPU s per s (app + X server) | peak RSS | frames shown / painted per s |\n";
    out() << "|---|---|---|---|\n";
    auto row = [](const QString& name, const QMap<QString, double>& v) {
        if (v.isEmpty()) {
            out() << "| " << name << " | failed | | |\n";
            return;
        }
        const double s = v.value("seconds");
        out() << "| " << name << " | " << QString::number((v.value("app") + v.value("x")) / s, 'f', 3) << " ("
              << QString::number(v.value("app") / s, 'f', 3) << " + " << QString::number(v.value("x") / s, 'f', 3)
              << ") | " << QString::number(v.value("peak") / 1024.0, 'f', 0) << " MiB | "
              << (v.value("frames") < 0 ? QString("-") : QString::number(v.value("frames") / s, 'f', 1)) << " / "
              << (v.value("painted") < 0 ? QString("-") : QString::number(v.value("painted") / s, 'f', 1)) << " |\n";
        out().flush();
    };
    row("decode floor: ffmpeg -threads 1 -f null",
        runChild({"--measure", "ffmpeg", "-loglevel", "error", "-threads", "1", "-i", clip, "-f", "null", "-"}));
    const QString secs = QString::number(playSeconds);
    row("wallpaper, QVideoWidget", runChild({"--surface", "widget", "--clip", clip, "--seconds", secs}, true));
    row("wallpaper, painted from QVideoSink", runChild({"--surface", "sink", "--clip", clip, "--seconds", secs}));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    muralis::prepareProcessEnvironment();
    QLoggingCategory::setFilterRules("qt.multimedia.*.debug=false");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.value(0) == "--measure")
        return measureCommand(args.mid(1));
    auto option = [&args](const QString& name, const QString& fallback) {
        const int i = args.indexOf(name);
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
    };
    const int playSeconds = option("--seconds", QString::number(kDefaultSeconds)).toInt();
    const QString surface = option("--surface", {});
    if (!surface.isEmpty())
        return playAsWallpaper(option("--clip", {}),
                               surface == "widget" ? VideoWallpaperWindow::Surface::videoWidget
                                                   : VideoWallpaperWindow::Surface::videoSink,
                               playSeconds);
    return orchestrate(playSeconds);
}
