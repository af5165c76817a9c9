/*
 * Runs the measured side of the video wallpaper bench inside a child process and prints its
 * figures as one key=value line. playAsWallpaper builds screens either from a Wayland compositor's
 * outputs or side by side on an X display. It wires fake displays, windows and preferences with a
 * GStreamer backend into a VideoWallpaperManager, waits for the start callback and warms up. It
 * then reads processor time, memory and frame counters before and after the measured span.
 * measureCommand and runMpv measure another process: a command run to its end, or mpv sampled by
 * its process id.
 */
#include "Child.h"

#include "engine/DisplayManager.h"
#include "engine/GStreamerVideoWallpaperBackend.h"
#include "engine/GStreamerWallpaperPlayer.h"
#include "engine/VideoWallpaperManager.h"
#include "engine/WindowMonitorManager.h"
#include "platform/QtScheduler.h"
#include "platform/WaylandConnection.h"
#include "platform/X11VideoDisplay.h"
#include "platform/fake/FakeDisplays.h"
#include "platform/fake/FakeUserDefaults.h"
#include "platform/fake/FakeWindowList.h"
#include "support/ProcessFigures.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>
#include <QThread>

#include <algorithm>

#include <sys/resource.h>

using namespace muralis;
using namespace muralis::test;

namespace videobench {
namespace {

const QSize kFullHd(1920, 1080);
const QSize kQuadHd(2560, 1440);
const QSize kUltraHd(3840, 2160);

// The sizes of the screens each mode shows the video on, left to right.
QList<QSize> screenSizes(const QString& mode)
{
    if (mode == QStringLiteral("two"))
        return {kFullHd, kFullHd};
    if (mode == QStringLiteral("mixed"))
        return {kFullHd, kQuadHd};
    if (mode == QStringLiteral("uhd"))
        return {kUltraHd};
    // Every other mode, including "one", "paused", "quarter" and "pauses", shows the video on a
    // single 1920×1080 screen.
    return {kFullHd};
}

// The shared libraries mapped into this process, and how many of them the
// wallpaper does not need (libavformat, libavfilter, GStreamer's libav plug-in).
std::pair<int, int> mappedLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {0, 0};
    QSet<QByteArray> libraries;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        // A maps line's path starts at its first '/', and only paths with ".so" after it count;
        // the set keeps each library once, though the kernel maps one library in several regions.
        const int path = line.indexOf('/');
        if (path >= 0 && line.indexOf(".so", path) > 0)
            libraries.insert(line.mid(path));
    }
    const QRegularExpression unneeded(QStringLiteral("libavformat|libavfilter|libgstlibav"));
    // Counted over distinct paths, so a library mapped many times counts once.
    const auto count = std::count_if(libraries.cbegin(), libraries.cend(), [&](const QByteArray& library) {
        return unneeded.match(QString::fromUtf8(library)).hasMatch();
    });
    return {int(libraries.size()), int(count)};
}

double residentMiB()
{
    // A missing VmRSS reading yields 0 rather than failing.
    return double(processStatusKiB(QStringLiteral("self"), "VmRSS").value_or(0)) / 1024.0;
}

} // namespace

void print(const Values& values)
{
    QTextStream out(stdout);
    // QMap iterates in key order, so every printed line lists its keys alphabetically.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        out << it.key() << '=' << it.value() << ' ';
    out << '\n';
}

int playAsWallpaper(const QString& clip, QString mode, int seconds, qint64 server)
{
    const bool wayland = mode.startsWith(QStringLiteral("wl-"));
    // Stripping the prefix lets "wl-pauses" match the same mode checks as "pauses" further down.
    mode.remove(QStringLiteral("wl-"));
    const QList<QSize> sizes = screenSizes(mode);
    std::unique_ptr<WaylandConnection> connection;
    FakeDisplays displays;
    QList<Displays::Screen> screens;
    if (wayland) {
        QString why;
        connection = WaylandConnection::open(&why);
        if (!connection || !connection->hasLayerShell()) {
            QTextStream(stderr) << "needs a compositor with the layer shell: " << why << "\n";
            return 2;
        }
        QList<WaylandConnection::Output> outputs = connection->outputs();
        // Each requested size takes the first unused output of that size; erasing it makes "two"
        // claim two different 1920×1080 outputs instead of the same one twice.
        for (const QSize& size : sizes) {
            const auto it = std::find_if(outputs.begin(), outputs.end(),
                                         [&](const WaylandConnection::Output& o) { return o.geometry.size() == size; });
            if (it == outputs.end()) {
                QTextStream(stderr) << "the compositor has no output of " << size.width() << 'x' << size.height()
                                    << " left\n";
                return 2;
            }
            screens.append(FakeDisplays::screen(Displays::numberForOutputName(it->name), it->name, it->geometry));
            outputs.erase(it);
        }
    } else {
        if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
            QTextStream(stderr) << "needs an X server\n";
            return 2;
        }
        int left = 0;
        // Screens sit left to right from x 0: for "mixed", S1 at 0 and 1920 wide, S2 at 1920 and
        // 2560 wide, ending at x 4480.
        for (const QSize& size : sizes) {
            screens.append(FakeDisplays::screen(quint32(screens.size() + 1),
                                                QStringLiteral("S%1").arg(screens.size() + 1),
                                                QRect(QPoint(left, 0), size)));
            left += size.width();
        }
    }
    displays.setScreens(screens);
    FakeWindowList windowList;
    QtScheduler scheduler;
    std::unique_ptr<X11VideoDisplay> x11;
    std::unique_ptr<GStreamerVideoWallpaperBackend> backend;
    // The connection, x11 and backend are declared before the manager, so they are destroyed after
    // it.
    if (wayland) {
        backend = std::make_unique<GStreamerVideoWallpaperBackend>(scheduler, *connection);
    } else {
        QString why;
        x11 = X11VideoDisplay::open(&why);
        if (!x11) {
            QTextStream(stderr) << "needs an X server: " << why << "\n";
            return 2;
        }
        backend = std::make_unique<GStreamerVideoWallpaperBackend>(scheduler, *x11);
    }
    DisplayManager displayManager(displays, scheduler);
    WindowMonitorManager monitor(displayManager, windowList, scheduler);
    VideoWallpaperManager::Settings settings;
    settings.dynamicWallpaperVolume = [] { return 0.0; };
    settings.intelligentWallpaperControl = [] { return false; };
    FakeUserDefaults preferences;
    VideoWallpaperManager manager(displayManager, monitor, *backend, scheduler, settings, preferences);

    QEventLoop loop;
    std::optional<bool> started;
    // The callback can run before startVideoWallpaper returns; the loop is then skipped, since a
    // quit before exec would not end it.
    manager.startVideoWallpaper(clip, DisplayTarget::all(), [&](bool ok, std::optional<QString>) {
        started = ok;
        loop.quit();
    });
    if (!started)
        loop.exec();
    if (!*started)
        return 1;
    QList<QPointer<GStreamerWallpaperPlayer>> players;
    // Held as QPointer so that a player the manager deletes reads as null instead of dangling.
    for (WallpaperPlayer* p : manager.players())
        players.append(static_cast<GStreamerWallpaperPlayer*>(p));
    if (mode == QStringLiteral("quarter"))
        for (GStreamerWallpaperPlayer* p : players)
            p->setFrameStep(4);
    // Nothing is read before the warm-up, so start-up cost stays out of the per-second figures.
    runEventsFor(WarmUpMs);
    if (mode == QStringLiteral("paused")) {
        manager.pauseVideoWallpaper();
        runEventsFor(1000);
    }

    // The manager deletes its players when the video stops on its own (a file that no
    // longer holds its video, a machine so loaded that no frame arrives for seconds).
    const QPointer<GStreamerWallpaperPlayer> first = players.first();
    if (!first) {
        QTextStream(stderr) << "the video wallpaper stopped while it warmed up\n";
        return 1;
    }
    // Frame and loop counters come from the first player only, even when two screens show the
    // video.
    const auto before = first->frameStats();
    const qint64 passesBefore = first->pipeline()->passes();
    const double appBefore = usageCpuSeconds(RUSAGE_SELF);
    const double serverBefore = processCpuSeconds(server).value_or(0.0);
    const double residentAtStart = residentMiB();
    QElapsedTimer wall;
    wall.start();
    // A thousand pauses and resumes from the tray, each resume showing frames a while:
    // what the program holds at the end beside what it held after the warm-up.
    if (mode == QStringLiteral("pauses")) {
        // Stops early once the first player is gone; setting seconds to 0 then skips the timed
        // loop below.
        for (int i = 0; i < PauseCycles && first; ++i) {
            manager.pauseVideoWallpaper();
            runEventsFor(20);
            manager.resumeVideoWallpaper();
            runEventsFor(30);
        }
        seconds = 0;
        runEventsFor(1500); // the pictures a pause let go are made again
    }
    // Minute by minute, so that a slowing loop shows.
    qint64 slowestMinute = -1;
    // A 150 s run plays chunks of 60, 60 and 30 s; only full minutes feed slowestMinute, so a 20 s
    // run leaves it at -1 and prints no such key.
    for (qint64 left = qint64(seconds) * 1000; left > 0;) {
        const qint64 chunk = std::min<qint64>(left, 60'000);
        const qint64 shownBefore = first->frameStats().rendered;
        runEventsFor(int(chunk));
        if (!first) {
            QTextStream(stderr) << "the video wallpaper stopped while it was measured\n";
            return 1;
        }
        if (chunk == 60'000) {
            const qint64 shown = first->frameStats().rendered - shownBefore;
            slowestMinute = slowestMinute < 0 ? shown : std::min(slowestMinute, shown);
        }
        left -= chunk;
    }
    if (!first) {
        QTextStream(stderr) << "the video wallpaper stopped while it was measured\n";
        return 1;
    }
    const double elapsed = double(wall.elapsed()) / 1000.0;
    const auto after = first->frameStats();
    const auto [libraries, unneeded] = mappedLibraries();
    // Most figures are differences from the readings after the warm-up; "peak" is the process's
    // lifetime peak, warm-up included.
    Values values{{QStringLiteral("app"), usageCpuSeconds(RUSAGE_SELF) - appBefore},
                  {QStringLiteral("x"), processCpuSeconds(server).value_or(0.0) - serverBefore},
                  {QStringLiteral("seconds"), elapsed},
                  {QStringLiteral("peak"), double(usagePeakKiB(RUSAGE_SELF)) / 1024.0},
                  {QStringLiteral("start"), residentAtStart},
                  {QStringLiteral("resident"), residentMiB()},
                  {QStringLiteral("shown"), double(after.rendered - before.rendered)},
                  {QStringLiteral("late"), double(after.dropped - before.dropped)},
                  {QStringLiteral("irregular"), double(after.irregular - before.irregular)},
                  {QStringLiteral("loops"), double(first->pipeline()->passes() - passesBefore)},
                  {QStringLiteral("libraries"), double(libraries)},
                  {QStringLiteral("unneeded"), double(unneeded)}};
    if (slowestMinute >= 0)
        values.insert(QStringLiteral("slowestMinute"), double(slowestMinute));
    print(values);
    // Gives the stop 200 ms of events before the objects it works on go out of scope.
    manager.stopVideoWallpaper();
    runEventsFor(200);
    return 0;
}

int measureCommand(const QStringList& command, double seconds)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(command.first(), command.mid(1));
    // Waits without a time limit; a failed wait or a nonzero exit returns 1 and prints nothing.
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return 1;
    // RUSAGE_CHILDREN covers children that have been waited for, here the one command; "x" is 0
    // because no display server is measured beside it.
    print({{QStringLiteral("app"), usageCpuSeconds(RUSAGE_CHILDREN)},
           {QStringLiteral("x"), 0},
           {QStringLiteral("seconds"), seconds},
           {QStringLiteral("peak"), double(usagePeakKiB(RUSAGE_CHILDREN)) / 1024.0}});
    return 0;
}

Values runMpv(const QString& mpv, const QString& clip, const QStringList& arguments,
              const QProcessEnvironment& environment, qint64 server, int seconds)
{
    QProcess player;
    player.setProcessEnvironment(environment);
    player.start(mpv,
                 QStringList{QStringLiteral("--no-config"), QStringLiteral("--really-quiet"),
                             QStringLiteral("--hwdec=no"), QStringLiteral("--loop-file=inf"),
                             QStringLiteral("--no-border")}
                     + arguments + QStringList{clip});
    // Empty Values mark a player that did not start.
    if (!player.waitForStarted())
        return {};
    QThread::msleep(WarmUpMs);
    const qint64 pid = player.processId();
    // mpv's processor time is read through its process id after this thread has slept through the
    // warm-up.
    const double appBefore = processCpuSeconds(pid).value_or(0.0);
    const double serverBefore = processCpuSeconds(server).value_or(0.0);
    QElapsedTimer wall;
    wall.start();
    QThread::msleep(ulong(seconds) * 1000);
    Values values{
        {QStringLiteral("app"), processCpuSeconds(pid).value_or(0.0) - appBefore},
        {QStringLiteral("x"), processCpuSeconds(server).value_or(0.0) - serverBefore},
        {QStringLiteral("seconds"), double(wall.elapsed()) / 1000.0},
        {QStringLiteral("peak"), double(processStatusKiB(QString::number(pid), "VmHWM").value_or(0)) / 1024.0}};
    player.terminate();
    if (!player.waitForFinished(5000))
        player.kill();
    // A run with no processor time counts as failed and returns empty Values.
    return values.value(QStringLiteral("app")) > 0 ? values : Values{};
}

} // namespace videobench
