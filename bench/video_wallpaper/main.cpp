// Processor time, memory and frame delivery of a video wallpaper, beside the cost of
// decoding the same clip alone with ffmpeg on one thread (flat out, and paced at the
// clip's 30 frames per second) and beside mpv, in one run, on X11 and on Wayland:
//
//   make bench && build-release/bench/bench_video_wallpaper [--rounds 3] [--seconds 20] [--long 600]
//
// On X11 the bench starts its own Xvfb (4480×2160: room for two 1920×1080 screens
// side by side, a 1920×1080 beside a 2560×1440 one, or one 3840×2160), so that the X
// server's processor time belongs to the measured run alone; on Wayland, a headless
// sway of its own (pixman renderer; two 1920×1080 outputs, one 2560×1440 and one
// 3840×2160), the compositor's processor time counted with the program's. Each
// measurement runs in a child process of its own, so that peak memory belongs to that
// row only; each round measures every row once, and the tables show the median of the
// rounds, each round's figures taken as a ratio to that round's decode floor of the
// row's clip. When mpv is installed, `mpv --vo=x11` and `mpv --vo=wlshm` on the same
// clip and screen are reference rows. The long run plays the wallpaper for `--long`
// seconds (0 leaves it out) once, after the rounds, beside a floor of its own;
// `--long-only` measures that run alone (on X11). `--x11` or `--wayland` measures one
// desktop only.

#include "Child.h"

#include "platform/ProcessSetup.h"
#include "support/ProcessFigures.h"
#include "support/SwayRig.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <functional>

using namespace muralis;
using namespace muralis::test;
using namespace videobench;

namespace {

constexpr int kClipSeconds = 10;
constexpr int kFramesPerSecond = 30;
constexpr int kDefaultSeconds = 20;
constexpr int kDefaultRounds = 3;
constexpr int kDefaultLongSeconds = 600;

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

// `display` is an X display, or empty for the compositor whose environment `env` holds.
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
            process.start("Xvfb", {display, "-screen", "0", "4480x2160x24", "-nolisten", "tcp"});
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

double cpuPerSecond(const Values& v)
{
    return (v.value("app") + v.value("x")) / v.value("seconds");
}

struct Row {
    Row(QString rowName, std::function<Values()> measure, int floorRow = 0)
        : name(std::move(rowName))
        , run(std::move(measure))
        , floor(floorRow)
    {}
    QString name;
    std::function<Values()> run;
    int floor; // the row of this row's clip's decode floor
    QList<Values> results;
};

// Two rows whose processor time per second the table sets against each other.
struct Comparison {
    QString name;
    QString row;   // the start of its row's name
    QString other; // the start of the other's
};

// The rows of one desktop, measured round by round, and the load average at the end of each round.
struct Table {
    QString title;
    QString serverName; // "X" or "sway"
    QList<Row> rows;
    QList<Comparison> comparisons;
    QStringList roundLoads;
};

QStringList floorCommand(const QString& clip, bool paced, int seconds = kClipSeconds)
{
    QStringList command{"--measure", QString::number(seconds), "ffmpeg", "-loglevel", "error"};
    if (paced)
        command << "-re";
    if (seconds > kClipSeconds)
        command << "-stream_loop" << QString::number(seconds / kClipSeconds - 1);
    return command << "-threads"
                   << "1"
                   << "-i" << clip << "-f"
                   << "null"
                   << "-";
}

void printTable(const Table& table)
{
    out() << "\n### " << table.title << "\n\n";
    out() << "| run | CPU × floor | CPU s per s (program + " << table.serverName
          << ") | peak RSS | RSS after warm-up → at the end | frames shown per s | late | irregular | loops | "
             "libraries (not needed) |\n";
    out() << "|---|---|---|---|---|---|---|---|---|---|\n";
    for (const Row& row : table.rows) {
        QList<double> ratio, cpu, program, xs, peak, start, resident, shown, late, irregular, loops;
        QList<double> libraries, unneeded, slowest;
        for (qsizetype i = 0; i < row.results.size(); ++i) {
            const Values& v = row.results.at(i);
            const Values floor = table.rows.at(row.floor).results.value(i);
            if (v.isEmpty() || floor.isEmpty())
                continue;
            const double s = v.value("seconds");
            ratio.append(cpuPerSecond(v) / cpuPerSecond(floor));
            cpu.append(cpuPerSecond(v));
            program.append(v.value("app") / s);
            xs.append(v.value("x") / s);
            peak.append(v.value("peak"));
            if (v.contains("resident")) {
                start.append(v.value("start"));
                resident.append(v.value("resident"));
            }
            if (v.contains("shown")) {
                shown.append(v.value("shown") / s);
                late.append(v.value("late"));
                irregular.append(v.value("irregular"));
                loops.append(v.value("loops"));
                libraries.append(v.value("libraries"));
                unneeded.append(v.value("unneeded"));
            }
            if (v.contains("slowestMinute"))
                slowest.append(v.value("slowestMinute"));
        }
        if (cpu.isEmpty()) {
            out() << "| " << row.name << " | failed | | | | | | | | |\n";
            continue;
        }
        out() << "| " << row.name << " | " << number(median(ratio), 2) << " | " << number(median(cpu), 3) << " ("
              << number(median(program), 3) << " + " << number(median(xs), 3) << ") | " << number(median(peak), 0)
              << " MiB | "
              << (resident.isEmpty() ? QString("-")
                                     : number(median(start), 0) + " → " + number(median(resident), 0) + " MiB")
              << " | " << number(median(shown), 1)
              << (slowest.isEmpty() ? QString() : " (slowest minute " + number(median(slowest), 0) + ")") << " | "
              << number(median(late), 0) << " | " << number(median(irregular), 0) << " | " << number(median(loops), 0)
              << " | "
              << (libraries.isEmpty() ? QString("-")
                                      : number(median(libraries), 0) + " (" + number(median(unneeded), 0) + ")")
              << " |\n";
    }
    auto rowNamed = [&](const QString& start) {
        return std::find_if(table.rows.cbegin(), table.rows.cend(),
                            [&](const Row& r) { return r.name.startsWith(start); });
    };
    if (!table.comparisons.isEmpty())
        out() << "\n";
    for (const Comparison& comparison : table.comparisons) {
        const auto a = rowNamed(comparison.row), b = rowNamed(comparison.other);
        if (a == table.rows.cend() || b == table.rows.cend())
            continue;
        QList<double> ratios;
        QStringList rounds;
        for (qsizetype i = 0; i < a->results.size(); ++i) {
            const Values va = a->results.value(i), vb = b->results.value(i);
            if (va.isEmpty() || vb.isEmpty())
                continue;
            ratios.append(cpuPerSecond(va) / cpuPerSecond(vb));
            rounds.append(number(ratios.last(), 2) + " (load " + table.roundLoads.value(i) + ")");
        }
        out() << comparison.name << ": " << number(median(ratios), 2) << " (median; rounds: " << rounds.join(", ")
              << ")\n";
    }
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

bool makeClip(const QString& path, const QString& size)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg",
                 {"-loglevel", "error", "-f", "lavfi", "-i",
                  QString("testsrc2=size=%1:rate=%2:duration=%3").arg(size).arg(kFramesPerSecond).arg(kClipSeconds),
                  "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "veryfast", path});
    return ffmpeg.waitForFinished(-1) && ffmpeg.exitCode() == 0;
}

struct Options {
    int seconds = kDefaultSeconds;
    int rounds = kDefaultRounds;
    int longSeconds = kDefaultLongSeconds;
    bool longOnly = false; // the long run alone, none of the rounds
    bool x11 = true;
    bool wayland = true;
};

int orchestrate(const Options& options)
{
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip-1080p30.mp4");
    const QString uhdClip = dir.filePath("clip-2160p30.mp4");
    if (!makeClip(clip, "1920x1080") || (!options.longOnly && !makeClip(uhdClip, "3840x2160"))) {
        QTextStream(stderr) << "ffmpeg could not make the clips\n";
        return 1;
    }
    const QString mpv = QStandardPaths::findExecutable("mpv");
    if (mpv.isEmpty())
        out() << "(mpv is not installed: no reference rows)\n";
    const QString secs = QString::number(options.seconds);
    QList<Table> tables;

    XServer xserver;
    QString display;
    qint64 xPid = 0;
    if (options.x11) {
        if (!xserver.start()) {
            QTextStream(stderr) << "could not start Xvfb\n";
            return 1;
        }
        xPid = xserver.process.processId();
        display = xserver.display;
        const QString x = QString::number(xPid);
        auto play = [=](const QString& mode, const QString& file) {
            return [=] { return runChild({"--play", mode, "--clip", file, "--seconds", secs, "--x", x}, display); };
        };
        QProcessEnvironment mpvEnvironment = QProcessEnvironment::systemEnvironment();
        mpvEnvironment.insert("DISPLAY", display);
        auto reference = [=](const QString& geometry) {
            return [=] {
                return runMpv(mpv, clip, {"--vo=x11", "--geometry=" + geometry}, mpvEnvironment, xPid, options.seconds);
            };
        };
        Table table{"On X11 (Xvfb 4480×2160)", "X", {}, {}, {}};
        table.rows = {
            {"decode floor: `ffmpeg -threads 1 -i CLIP -f null -`",
             [=] { return runChild(floorCommand(clip, false), display); }},
            {"paced decode floor: `ffmpeg -re -threads 1 -i CLIP -f null -`",
             [=] { return runChild(floorCommand(clip, true), display); }},
            {"wallpaper, one 1920×1080 screen", play("one", clip)},
            {"wallpaper, two 1920×1080 screens, same video", play("two", clip)},
            {"wallpaper, a 1920×1080 screen beside a 2560×1440 one", play("mixed", clip)},
            {"wallpaper, one 3840×2160 screen", play("uhd", clip)},
            {"wallpaper, one screen, paused", play("paused", clip)},
            {"wallpaper, one screen, every 4th frame", play("quarter", clip)},
        };
        if (!mpv.isEmpty())
            table.rows += QList<Row>{{"reference: `mpv --vo=x11 --hwdec=no`, 1920×1080", reference("1920x1080+0+0")},
                                     {"reference: `mpv --vo=x11 --hwdec=no`, 3840×2160", reference("3840x2160+0+0")}};
        const int uhdFloor = int(table.rows.size());
        table.rows += QList<Row>{
            {"decode floor of the 2160p30 clip", [=] { return runChild(floorCommand(uhdClip, false), display); }},
            {"wallpaper, 2160p30 clip on one 1920×1080 screen", play("one", uhdClip), uhdFloor},
            {"wallpaper, 2160p30 clip on one 3840×2160 screen", play("uhd", uhdClip), uhdFloor},
        };
        table.comparisons = {
            {"two 1920×1080 screens ÷ one", "wallpaper, two", "wallpaper, one 1920"},
            {"1920×1080 beside 2560×1440 ÷ one 1920×1080", "wallpaper, a 1920", "wallpaper, one 1920"},
            {"one 3840×2160 screen ÷ mpv on it", "wallpaper, one 3840", "reference: `mpv --vo=x11 --hwdec=no`, 3840"},
            {"one 1920×1080 screen ÷ mpv on it", "wallpaper, one 1920", "reference: `mpv --vo=x11 --hwdec=no`, 1920"},
        };
        if (!options.longOnly)
            tables.append(table);
    }

    std::unique_ptr<SwayRig> sway;
    if (options.wayland) {
        if (const QString missing = SwayRig::unavailableReason(); !missing.isEmpty()) {
            out() << "(no Wayland rows: " << missing << ")\n";
        } else {
            sway = std::make_unique<SwayRig>(SwayRig::Options{2, QSize(1920, 1080), {}, false});
            if (!sway->ok() || sway->addOutput(QSize(2560, 1440)).isEmpty()
                || sway->addOutput(QSize(3840, 2160)).isEmpty()) {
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
            Table table{"On Wayland (headless sway 1.7, pixman renderer)", "sway", {}, {}, {}};
            table.rows = {
                {"decode floor: `ffmpeg -threads 1 -i CLIP -f null -`",
                 [=] { return runChild(floorCommand(clip, false), {}, env); }},
                {"paced decode floor: `ffmpeg -re -threads 1 -i CLIP -f null -`",
                 [=] { return runChild(floorCommand(clip, true), {}, env); }},
                {"wallpaper, one 1920×1080 output", play("wl-one")},
                {"wallpaper, two 1920×1080 outputs, same video", play("wl-two")},
                {"wallpaper, a 1920×1080 output beside a 2560×1440 one", play("wl-mixed")},
                {"wallpaper, one 3840×2160 output", play("wl-uhd")},
                {"wallpaper, one output, paused", play("wl-paused")},
            };
            if (!mpv.isEmpty())
                table.rows.append({"reference: `mpv --vo=wlshm --hwdec=no --fs`, 1920×1080", [=] {
                                       return runMpv(mpv, clip, {"--vo=wlshm", "--fs", "--fs-screen-name=HEADLESS-1"},
                                                     env, compositor, options.seconds);
                                   }});
            table.comparisons = {
                {"two 1920×1080 outputs ÷ one", "wallpaper, two", "wallpaper, one 1920"},
                {"1920×1080 beside 2560×1440 ÷ one 1920×1080", "wallpaper, a 1920", "wallpaper, one 1920"},
                {"one 1920×1080 output ÷ mpv on it", "wallpaper, one 1920", "reference"},
            };
            tables.append(table);
        }
    }

    const QString loadBefore = loadAverage();
    for (int round = 0; round < options.rounds; ++round) {
        for (Table& table : tables) {
            for (Row& row : table.rows)
                row.results.append(row.run());
            table.roundLoads.append(loadAverage());
        }
    }
    // The long run: the wallpaper for many loops of the clip, beside a floor decoding as many.
    if (options.longSeconds > 0 && options.x11) {
        const QString x = QString::number(xPid);
        const QString longSecs = QString::number(options.longSeconds);
        Table table{QStringLiteral("Over %1 s on X11: one 1920×1080 screen").arg(options.longSeconds), "X", {}, {}, {}};
        table.rows = {
            {"decode floor: `ffmpeg -threads 1 -stream_loop N -i CLIP -f null -`",
             [=] { return runChild(floorCommand(clip, false, options.longSeconds), display); }},
            {"wallpaper, one 1920×1080 screen",
             [=] {
                 return runChild({"--play", "one", "--clip", clip, "--seconds", longSecs, "--x", x}, display);
             }},
        };
        for (Row& row : table.rows)
            row.results.append(row.run());
        table.roundLoads.append(loadAverage());
        tables.append(table);
    }
    const QString loadAfter = loadAverage();

    out() << "H.264 clips of " << kClipSeconds << " s at " << kFramesPerSecond
          << " frames a second (1080p and 2160p); ";
    if (!options.longOnly)
        out() << "each wallpaper row measured over " << options.seconds << " s after a " << WarmUpMs / 1000
              << " s warm-up; median of " << options.rounds << " rounds; ";
    out() << QThread::idealThreadCount() << " threads of " << processorName() << "; load average " << loadBefore
          << " before, " << loadAfter << " after\n";
    for (const Table& table : tables)
        printTable(table);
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
        return measureCommand(raw.mid(2), raw.value(1).toDouble());
    }
    if (!option("--play", {}).isEmpty()) {
        muralis::prepareProcessEnvironment();
        QApplication app(argc, argv);
        return playAsWallpaper(option("--clip", {}), option("--play", {}),
                               option("--seconds", QString::number(kDefaultSeconds)).toInt(),
                               option("--x", "0").toLongLong());
    }
    QCoreApplication app(argc, argv);
    Options options;
    options.seconds = option("--seconds", QString::number(kDefaultSeconds)).toInt();
    options.rounds = std::max(1, option("--rounds", QString::number(kDefaultRounds)).toInt());
    options.longSeconds = option("--long", QString::number(kDefaultLongSeconds)).toInt();
    // Both desktops unless one is asked for.
    options.x11 = !raw.contains("--wayland");
    options.wayland = !raw.contains("--x11");
    if (raw.contains("--long-only")) {
        options.longOnly = true;
        options.rounds = 0;
        options.x11 = true;
        options.wayland = false;
        options.longSeconds = std::max(options.longSeconds, kClipSeconds);
    }
    return orchestrate(options);
}
