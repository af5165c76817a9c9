// Processor time, memory and frame delivery of a 1080p30 video wallpaper, beside the
// cost of decoding the same clip alone with ffmpeg on one thread (flat out, and paced
// at the clip's 30 frames per second), in one run, on X11 and on Wayland:
//
//   make bench && build-release/bench/bench_video_wallpaper [--rounds 3] [--seconds 20]
//
// On X11 the bench starts its own Xvfb (3840x1080, room for two 1920x1080 screens
// side by side), so that the X server's processor time belongs to the measured run
// alone; on Wayland, a headless sway of its own (two 1920x1080 outputs, pixman
// renderer), the compositor's processor time counted with the program's. Each
// measurement runs in a child process of its own, so that peak memory belongs to that
// row only; each round measures every row once, and the tables show the median of the
// rounds, each round's figures taken as a ratio to that round's flat-out floor. When
// mpv is installed, `mpv --vo=x11` and `mpv --vo=wlshm` on the same clip are reference
// rows. `--x11` or `--wayland` measures one desktop only.

#include "engine/DisplayManager.h"
#include "engine/GStreamerVideoWallpaperBackend.h"
#include "engine/GStreamerWallpaperPlayer.h"
#include "engine/VideoWallpaperManager.h"
#include "engine/WindowMonitorManager.h"
#include "platform/ProcessSetup.h"
#include "platform/QtScheduler.h"
#include "platform/WaylandConnection.h"
#include "platform/X11VideoDisplay.h"
#include "platform/fake/FakeDisplays.h"
#include "platform/fake/FakeUserDefaults.h"
#include "platform/fake/FakeWindowList.h"
#include "support/ProcessFigures.h"
#include "support/SwayRig.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstring>

#include <sys/resource.h>
#include <unistd.h>

using namespace muralis;
using namespace muralis::test;

namespace {

constexpr int kClipSeconds = 10;
constexpr int kFramesPerSecond = 30;
constexpr int kWarmUpMs = 2000;
constexpr int kDefaultSeconds = 20;
constexpr int kDefaultRounds = 3;
const QRect kLeftScreen(0, 0, 1920, 1080);
const QRect kRightScreen(1920, 0, 1920, 1080);

using Values = QMap<QString, double>;

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

QString loadAverage()
{
    QFile file("/proc/loadavg");
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(' ', 0, 2) : QString("?");
}

void print(const Values& values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        out() << it.key() << '=' << it.value() << ' ';
    out() << '\n';
    out().flush();
}

// Child: plays the clip as the wallpaper (mode one, two, paused or quarter) and
// prints what it cost over `playSeconds` after the warm-up.
// Modes starting with "wl-" draw on the layer shell of the compositor in WAYLAND_DISPLAY.
int playAsWallpaper(const QString& clip, QString mode, int playSeconds, qint64 xServer)
{
    const bool wayland = mode.startsWith("wl-");
    mode.remove("wl-");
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
        for (const WaylandConnection::Output& o : connection->outputs())
            screens.append(FakeDisplays::screen(Displays::numberForOutputName(o.name), o.name, o.geometry));
        screens = screens.mid(0, mode == "two" ? 2 : 1);
    } else {
        if (QGuiApplication::platformName() != "xcb") {
            QTextStream(stderr) << "needs an X server\n";
            return 2;
        }
        screens.append(FakeDisplays::screen(1, "LEFT", kLeftScreen));
        if (mode == "two")
            screens.append(FakeDisplays::screen(2, "RIGHT", kRightScreen));
    }
    displays.setScreens(screens);
    FakeWindowList windowList;
    std::unique_ptr<X11VideoDisplay> x11;
    std::unique_ptr<GStreamerVideoWallpaperBackend> backendOwner;
    if (wayland) {
        backendOwner = std::make_unique<GStreamerVideoWallpaperBackend>(*connection);
    } else {
        QString why;
        x11 = X11VideoDisplay::open(&why);
        if (!x11) {
            QTextStream(stderr) << "needs an X server: " << why << "\n";
            return 2;
        }
        backendOwner = std::make_unique<GStreamerVideoWallpaperBackend>(*x11);
    }
    GStreamerVideoWallpaperBackend& backend = *backendOwner;
    QtScheduler scheduler;
    DisplayManager displayManager(displays, scheduler);
    WindowMonitorManager monitor(displays, windowList, scheduler);
    VideoWallpaperManager::Settings settings;
    settings.dynamicWallpaperVolume = [] { return 0.0; };
    settings.intelligentWallpaperControl = [] { return false; };
    FakeUserDefaults preferences;
    VideoWallpaperManager manager(displayManager, monitor, backend, scheduler, settings, preferences);

    QEventLoop loop;
    std::optional<bool> started;
    manager.startVideoWallpaper(clip, DisplayTarget::all(), [&](bool ok, std::optional<QString>) {
        started = ok;
        loop.quit();
    });
    if (!started)
        loop.exec();
    if (!*started)
        return 1;
    QList<GStreamerWallpaperPlayer*> players;
    for (WallpaperPlayer* p : manager.players())
        players.append(static_cast<GStreamerWallpaperPlayer*>(p));
    if (mode == "quarter")
        for (GStreamerWallpaperPlayer* p : players)
            p->setFrameStep(4);
    runEventsFor(kWarmUpMs);
    if (mode == "paused") {
        manager.pauseVideoWallpaper();
        runEventsFor(1000);
    }

    const auto before = players.first()->frameStats();
    const qint64 passesBefore = players.first()->pipeline()->passes();
    const double appBefore = usageCpuSeconds(RUSAGE_SELF);
    const double xBefore = processCpuSeconds(xServer).value_or(0.0);
    QElapsedTimer wall;
    wall.start();
    runEventsFor(playSeconds * 1000);
    const double elapsed = wall.elapsed() / 1000.0;
    const auto after = players.first()->frameStats();
    print({{"app", usageCpuSeconds(RUSAGE_SELF) - appBefore},
           {"x", processCpuSeconds(xServer).value_or(0.0) - xBefore},
           {"seconds", elapsed},
           {"peak", double(usagePeakKiB(RUSAGE_SELF))},
           {"resident", double(processStatusKiB(QStringLiteral("self"), "VmRSS").value_or(0))},
           {"shown", double(after.rendered - before.rendered)},
           {"late", double(after.dropped - before.dropped)},
           {"irregular", double(after.irregular - before.irregular)},
           {"loops", double(players.first()->pipeline()->passes() - passesBefore)}});
    manager.stopVideoWallpaper();
    runEventsFor(200);
    return 0;
}

// Child: runs a command to its end and prints the processor time and peak memory of it alone.
int measureCommand(const QStringList& command)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(command.first(), command.mid(1));
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return 1;
    print({{"app", usageCpuSeconds(RUSAGE_CHILDREN)},
           {"x", 0},
           {"seconds", double(kClipSeconds)},
           {"peak", double(usagePeakKiB(RUSAGE_CHILDREN))}});
    return 0;
}

// How a child process ended: its exit status, the signal that ended it, or why it never ran to an end.
QString howItEnded(const QProcess& process)
{
    if (process.error() == QProcess::FailedToStart)
        return QStringLiteral("it did not start: ") + process.errorString();
    if (process.state() != QProcess::NotRunning)
        return QStringLiteral("it is still running");
    if (process.exitStatus() == QProcess::CrashExit) {
        // Qt keeps the signal's number as the exit code of a process a signal ended.
        const int signal = process.exitCode();
        return QStringLiteral("ended by signal %1 (%2)").arg(signal).arg(QString::fromLocal8Bit(strsignal(signal)));
    }
    return QStringLiteral("exit status %1").arg(process.exitCode());
}

// `display` is an X display, or empty for the compositor whose environment `base` holds.
Values runChild(const QStringList& args, const QString& display,
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment())
{
    QProcess child;
    if (display.isEmpty()) {
        env.remove("DISPLAY");
        env.insert("QT_QPA_PLATFORM", "offscreen"); // the wallpaper has a connection of its own
    } else {
        env.insert("DISPLAY", display);
        env.remove("QT_QPA_PLATFORM");
    }
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), args);
    child.waitForFinished(-1);
    const Values values = parseFigures(child.readAllStandardOutput());
    const QString ending = howItEnded(child);
    if (values.isEmpty())
        QTextStream(stderr) << args.join(' ') << " failed (" << ending << "):\n"
                            << child.readAllStandardError().right(2000) << '\n';
    else if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        QTextStream(stderr) << args.join(' ') << " printed its figures, then " << ending << '\n';
    return values;
}

// The reference player on the same X server, measured like the wallpaper.
Values runMpv(const QString& mpv, const QString& clip, const QString& display, qint64 xServer, int playSeconds)
{
    QProcess player;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    player.setProcessEnvironment(env);
    player.start(mpv,
                 {"--no-config", "--really-quiet", "--vo=x11", "--hwdec=no", "--loop-file=inf", "--no-border",
                  "--geometry=1920x1080+0+0", clip});
    if (!player.waitForStarted())
        return {};
    QThread::msleep(kWarmUpMs);
    const qint64 pid = player.processId();
    const double appBefore = processCpuSeconds(pid).value_or(0.0);
    const double xBefore = processCpuSeconds(xServer).value_or(0.0);
    QElapsedTimer wall;
    wall.start();
    QThread::msleep(playSeconds * 1000);
    Values values{{"app", processCpuSeconds(pid).value_or(0.0) - appBefore},
                  {"x", processCpuSeconds(xServer).value_or(0.0) - xBefore},
                  {"seconds", wall.elapsed() / 1000.0},
                  {"peak", double(processStatusKiB(QString::number(pid), "VmHWM").value_or(0))}};
    player.terminate();
    if (!player.waitForFinished(5000))
        player.kill();
    return player.state() == QProcess::NotRunning && values.value("app") > 0 ? values : Values{};
}

// mpv on the headless sway, measured with the compositor like the wallpaper.
Values runMpvWayland(const QString& mpv, const QString& clip, const QProcessEnvironment& env, qint64 compositor,
                     int playSeconds)
{
    QProcess player;
    player.setProcessEnvironment(env);
    player.start(mpv, {"--no-config", "--really-quiet", "--vo=wlshm", "--hwdec=no", "--loop-file=inf", "--fs", clip});
    if (!player.waitForStarted())
        return {};
    QThread::msleep(kWarmUpMs);
    const qint64 pid = player.processId();
    const double appBefore = processCpuSeconds(pid).value_or(0.0);
    const double cBefore = processCpuSeconds(compositor).value_or(0.0);
    QElapsedTimer wall;
    wall.start();
    QThread::msleep(playSeconds * 1000);
    Values values{{"app", processCpuSeconds(pid).value_or(0.0) - appBefore},
                  {"x", processCpuSeconds(compositor).value_or(0.0) - cBefore},
                  {"seconds", wall.elapsed() / 1000.0},
                  {"peak", double(processStatusKiB(QString::number(pid), "VmHWM").value_or(0))}};
    player.terminate();
    if (!player.waitForFinished(5000))
        player.kill();
    return values.value("app") > 0 ? values : Values{};
}

// An Xvfb of our own on a free display number.
struct XServer {
    QProcess process;
    QString display;
    bool start()
    {
        for (int n = 80; n < 200; ++n) {
            if (QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)) || QFile::exists(QString("/tmp/.X%1-lock").arg(n)))
                continue;
            display = QString(":%1").arg(n);
            process.start("Xvfb", {display, "-screen", "0", "3840x1080x24", "-nolisten", "tcp"});
            if (!process.waitForStarted())
                return false;
            for (int i = 0; i < 100 && process.state() == QProcess::Running; ++i) {
                if (QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)))
                    return true;
                QThread::msleep(50);
            }
            process.kill();
            process.waitForFinished();
        }
        return false;
    }
    ~XServer()
    {
        process.terminate();
        if (!process.waitForFinished(3000))
            process.kill();
    }
};

double median(QList<double> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

QString number(double value, int decimals)
{
    return value < 0 ? QString("-") : QString::number(value, 'f', decimals);
}

struct Row {
    QString name;
    std::function<Values()> run;
    QList<Values> results;
};

// The rows of one desktop, measured round by round, and the load average at the end of each round.
struct Table {
    QString title;
    QString serverName; // "X" or "sway"
    QString screens;    // "screen" or "output"
    QList<Row> rows;
    QStringList roundLoads;
};

QStringList floorCommand(const QString& clip, bool paced)
{
    QStringList command{QStringLiteral("--measure"), QStringLiteral("ffmpeg"), QStringLiteral("-loglevel"),
                        QStringLiteral("error")};
    if (paced)
        command << "-re";
    return command << "-threads"
                   << "1"
                   << "-i" << clip << "-f"
                   << "null"
                   << "-";
}

void printTable(const Table& table, int rounds)
{
    out() << "\n### " << table.title << "\n\n";
    out() << "| run | CPU × floor | CPU s per s (program + " << table.serverName
          << ") | peak RSS | RSS at the end | frames shown per s | late | irregular | loops |\n";
    out() << "|---|---|---|---|---|---|---|---|---|\n";
    const QList<Values>& floors = table.rows.first().results;
    for (const Row& row : table.rows) {
        QList<double> ratio, cpu, program, xs, peak, resident, shown, late, irregular, loops;
        for (qsizetype i = 0; i < row.results.size(); ++i) {
            const Values& v = row.results.at(i);
            const Values& floor = floors.at(i);
            if (v.isEmpty() || floor.isEmpty())
                continue;
            const double s = v.value("seconds");
            const double perSecond = (v.value("app") + v.value("x")) / s;
            ratio.append(perSecond / (floor.value("app") / floor.value("seconds")));
            cpu.append(perSecond);
            program.append(v.value("app") / s);
            xs.append(v.value("x") / s);
            peak.append(v.value("peak") / 1024.0);
            if (v.contains("resident"))
                resident.append(v.value("resident") / 1024.0);
            if (v.contains("shown")) {
                shown.append(v.value("shown") / s);
                late.append(v.value("late"));
                irregular.append(v.value("irregular"));
                loops.append(v.value("loops"));
            }
        }
        if (cpu.isEmpty()) {
            out() << "| " << row.name << " | failed | | | | | | | |\n";
            continue;
        }
        out() << "| " << row.name << " | " << number(median(ratio), 2) << " | " << number(median(cpu), 3) << " ("
              << number(median(program), 3) << " + " << number(median(xs), 3) << ") | " << number(median(peak), 0)
              << " MiB | " << (resident.isEmpty() ? QString("-") : number(median(resident), 0) + " MiB") << " | "
              << number(median(shown), 1) << " | " << number(median(late), 0) << " | " << number(median(irregular), 0)
              << " | " << number(median(loops), 0) << " |\n";
    }
    // One and two screens against the floor and each other, round by round, with the
    // load average at the end of each round.
    auto cpuPerSecond = [](const Values& v) { return (v.value("app") + v.value("x")) / v.value("seconds"); };
    auto rowNamed = [&](const QString& start) {
        return std::find_if(table.rows.cbegin(), table.rows.cend(),
                            [&](const Row& r) { return r.name.startsWith(start); });
    };
    const auto oneRow = rowNamed("wallpaper, one");
    const auto twoRow = rowNamed("wallpaper, two");
    if (oneRow == table.rows.cend() || twoRow == table.rows.cend())
        return;
    QList<double> twoOverOne;
    out() << "\n";
    for (qsizetype i = 0; i < rounds; ++i) {
        const Values floor = table.rows.at(0).results.value(i);
        const Values one = oneRow->results.value(i), two = twoRow->results.value(i);
        if (floor.isEmpty() || one.isEmpty() || two.isEmpty())
            continue;
        const double floorPerSecond = floor.value("app") / floor.value("seconds");
        twoOverOne.append(cpuPerSecond(two) / cpuPerSecond(one));
        out() << "round " << i + 1 << ": one " << table.screens << ' ' << number(cpuPerSecond(one) / floorPerSecond, 2)
              << "× floor, two " << table.screens << "s " << number(cpuPerSecond(two) / floorPerSecond, 2)
              << "× floor, two ÷ one " << number(twoOverOne.last(), 2) << " (load average " << table.roundLoads.value(i)
              << ")\n";
    }
    out() << "\ntwo " << table.screens << "s ÷ one " << table.screens << ": " << number(median(twoOverOne), 2)
          << " (median of the rounds)\n";
}

QString processorName()
{
    QFile cpuinfo("/proc/cpuinfo");
    if (!cpuinfo.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    for (const QByteArray& line : cpuinfo.readAll().split('\n'))
        if (line.startsWith("model name"))
            return QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
    return QStringLiteral("?");
}

int orchestrate(int playSeconds, int rounds, bool withX11, bool withWayland)
{
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip-1080p30.mp4");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg",
                 {"-loglevel", "error", "-f", "lavfi", "-i",
                  QString("testsrc2=size=1920x1080:rate=%1:duration=%2").arg(kFramesPerSecond).arg(kClipSeconds),
                  "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "veryfast", clip});
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0) {
        QTextStream(stderr) << "ffmpeg could not make the clip\n";
        return 1;
    }
    const QString mpv = QStandardPaths::findExecutable("mpv");
    if (mpv.isEmpty())
        out() << "(mpv is not installed: no reference rows)\n";
    const QString secs = QString::number(playSeconds);
    QList<Table> tables;

    XServer xserver;
    if (withX11) {
        if (!xserver.start()) {
            QTextStream(stderr) << "could not start Xvfb\n";
            return 1;
        }
        const qint64 xPid = xserver.process.processId();
        const QString x = QString::number(xPid);
        const QString display = xserver.display;
        auto play = [=](const QString& mode) {
            return [=] { return runChild({"--play", mode, "--clip", clip, "--seconds", secs, "--x", x}, display); };
        };
        Table table{"On X11 (Xvfb, 3840×1080 holding two 1920×1080 screens)", "X", "screen", {}, {}};
        table.rows = {
            {"decode floor: `ffmpeg -threads 1 -i CLIP -f null -`",
             [=] { return runChild(floorCommand(clip, false), display); },
             {}},
            {"paced decode floor: `ffmpeg -re -threads 1 -i CLIP -f null -`",
             [=] { return runChild(floorCommand(clip, true), display); },
             {}},
            {"wallpaper, one screen", play("one"), {}},
            {"wallpaper, two screens, same video", play("two"), {}},
            {"wallpaper, one screen, paused", play("paused"), {}},
            {"wallpaper, one screen, every 4th frame", play("quarter"), {}},
        };
        if (!mpv.isEmpty())
            table.rows.append({"reference: `mpv --vo=x11 --hwdec=no`",
                               [=] { return runMpv(mpv, clip, display, xPid, playSeconds); },
                               {}});
        tables.append(table);
    }

    std::unique_ptr<SwayRig> sway;
    if (withWayland) {
        if (const QString missing = SwayRig::unavailableReason(); !missing.isEmpty()) {
            out() << "(no Wayland rows: " << missing << ")\n";
        } else {
            sway = std::make_unique<SwayRig>(SwayRig::Options{2, QSize(1920, 1080), {}, false});
            if (!sway->ok()) {
                QTextStream(stderr) << "could not start sway: " << sway->error() << "\n";
                return 1;
            }
            // The compositor's own process: its IPC socket is named after it.
            const qint64 compositor = QFileInfo(sway->swaySocket()).fileName().section('.', 2, 2).toLongLong();
            const QProcessEnvironment env = sway->clientEnvironment();
            const QString c = QString::number(compositor);
            auto play = [=](const QString& mode) {
                return [=] { return runChild({"--play", mode, "--clip", clip, "--seconds", secs, "--x", c}, {}, env); };
            };
            Table table{
                "On Wayland (headless sway 1.7, pixman renderer, two 1920×1080 outputs)", "sway", "output", {}, {}};
            table.rows = {
                {"decode floor: `ffmpeg -threads 1 -i CLIP -f null -`",
                 [=] { return runChild(floorCommand(clip, false), {}, env); },
                 {}},
                {"paced decode floor: `ffmpeg -re -threads 1 -i CLIP -f null -`",
                 [=] { return runChild(floorCommand(clip, true), {}, env); },
                 {}},
                {"wallpaper, one output on sway", play("wl-one"), {}},
                {"wallpaper, two outputs on sway, same video", play("wl-two"), {}},
                {"wallpaper, one output on sway, paused", play("wl-paused"), {}},
            };
            if (!mpv.isEmpty())
                table.rows.append({"reference: `mpv --vo=wlshm --hwdec=no --fs` on sway",
                                   [=] { return runMpvWayland(mpv, clip, env, compositor, playSeconds); },
                                   {}});
            tables.append(table);
        }
    }

    const QString loadBefore = loadAverage();
    for (int round = 0; round < rounds; ++round) {
        for (Table& table : tables) {
            for (Row& row : table.rows)
                row.results.append(row.run());
            table.roundLoads.append(loadAverage());
        }
    }
    const QString loadAfter = loadAverage();

    out() << "1080p30 H.264 clip of " << kClipSeconds << " s; each wallpaper row measured over " << playSeconds
          << " s after a " << kWarmUpMs / 1000 << " s warm-up; median of " << rounds << " rounds; "
          << QThread::idealThreadCount() << " threads of " << processorName() << "; load average " << loadBefore
          << " before, " << loadAfter << " after\n";
    for (const Table& table : tables)
        printTable(table, rounds);
    out().flush();
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    const QStringList raw = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list.append(QString::fromLocal8Bit(argv[i]));
        return list;
    }();
    auto option = [&raw](const QString& name, const QString& fallback) {
        const int i = raw.indexOf(name);
        return i >= 0 && i + 1 < raw.size() ? raw.at(i + 1) : fallback;
    };
    if (raw.value(0) == "--measure") {
        QCoreApplication app(argc, argv);
        return measureCommand(raw.mid(1));
    }
    if (!option("--play", {}).isEmpty()) {
        muralis::prepareProcessEnvironment();
        QApplication app(argc, argv);
        return playAsWallpaper(option("--clip", {}), option("--play", {}),
                               option("--seconds", QString::number(kDefaultSeconds)).toInt(),
                               option("--x", "0").toLongLong());
    }
    QCoreApplication app(argc, argv);
    // Both desktops unless one is asked for.
    const bool onlyX11 = raw.contains("--x11"), onlyWayland = raw.contains("--wayland");
    return orchestrate(option("--seconds", QString::number(kDefaultSeconds)).toInt(),
                       std::max(1, option("--rounds", QString::number(kDefaultRounds)).toInt()), !onlyWayland,
                       !onlyX11);
}
