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
// desktop only; `--rows TEXT` measures only the rows whose name holds TEXT, or any of
// several texts joined by "|" (with their floors). Besides the 1080p and 2160p clips,
// whole clips of the formats that take other conversions play on one 1920×1080
// screen, each beside its own decode floor and mpv: H.264 4:4:4, H.264 10-bit, and a
// picture of an odd size (1917×1079, VP9: H.264 cannot carry an odd size in 4:2:0).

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
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(u' ', 0, 2)
                                          : QStringLiteral("?");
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
        env.remove(QStringLiteral("DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                   QStringLiteral("offscreen")); // the wallpaper has a connection of its own
    } else {
        env.insert(QStringLiteral("DISPLAY"), display);
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    }
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), args);
    child.waitForFinished(-1);
    const Values values = parseFigures(child.readAllStandardOutput());
    const QString ending = howItEnded(child);
    if (values.isEmpty())
        QTextStream(stderr) << args.join(u' ') << " failed (" << ending << "):\n"
                            << child.readAllStandardError().right(2000) << '\n';
    else if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        QTextStream(stderr) << args.join(u' ') << " printed its figures, then " << ending << '\n';
    return values;
}

// An Xvfb of our own on a free display number.
struct XServer {
    QProcess process;
    QString display;
    bool start()
    {
        for (int n = 80; n < 200; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))
                || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            display = QStringLiteral(":%1").arg(n);
            process.start(QStringLiteral("Xvfb"),
                          {display, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("4480x2160x24"),
                           QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!process.waitForStarted())
                return false;
            for (int i = 0; i < 100 && process.state() == QProcess::Running; ++i) {
                if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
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
    return value < 0 ? QStringLiteral("-") : QString::number(value, 'f', decimals);
}

double cpuPerSecond(const Values& v)
{
    return (v.value(QStringLiteral("app")) + v.value(QStringLiteral("x"))) / v.value(QStringLiteral("seconds"));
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
    QStringList command{QStringLiteral("--measure"), QString::number(seconds), QStringLiteral("ffmpeg"),
                        QStringLiteral("-loglevel"), QStringLiteral("error")};
    if (paced)
        command << QStringLiteral("-re");
    if (seconds > kClipSeconds)
        command << QStringLiteral("-stream_loop") << QString::number(seconds / kClipSeconds - 1);
    return command << QStringLiteral("-threads") << QStringLiteral("1") << QStringLiteral("-i") << clip
                   << QStringLiteral("-f") << QStringLiteral("null") << QStringLiteral("-");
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
            const double s = v.value(QStringLiteral("seconds"));
            ratio.append(cpuPerSecond(v) / cpuPerSecond(floor));
            cpu.append(cpuPerSecond(v));
            program.append(v.value(QStringLiteral("app")) / s);
            xs.append(v.value(QStringLiteral("x")) / s);
            peak.append(v.value(QStringLiteral("peak")));
            if (v.contains(QStringLiteral("resident"))) {
                start.append(v.value(QStringLiteral("start")));
                resident.append(v.value(QStringLiteral("resident")));
            }
            if (v.contains(QStringLiteral("shown"))) {
                shown.append(v.value(QStringLiteral("shown")) / s);
                late.append(v.value(QStringLiteral("late")));
                irregular.append(v.value(QStringLiteral("irregular")));
                loops.append(v.value(QStringLiteral("loops")));
                libraries.append(v.value(QStringLiteral("libraries")));
                unneeded.append(v.value(QStringLiteral("unneeded")));
            }
            if (v.contains(QStringLiteral("slowestMinute")))
                slowest.append(v.value(QStringLiteral("slowestMinute")));
        }
        if (cpu.isEmpty()) {
            out() << "| " << row.name << " | failed | | | | | | | | |\n";
            continue;
        }
        out() << "| " << row.name << " | " << number(median(ratio), 2) << " | " << number(median(cpu), 3) << " ("
              << number(median(program), 3) << " + " << number(median(xs), 3) << ") | " << number(median(peak), 0)
              << " MiB | "
              << (resident.isEmpty() ? QStringLiteral("-")
                                     : number(median(start), 0) + QStringLiteral(" → ") + number(median(resident), 0)
                          + QStringLiteral(" MiB"))
              << " | " << number(median(shown), 1)
              << (slowest.isEmpty()
                      ? QString()
                      : QStringLiteral(" (slowest minute ") + number(median(slowest), 0) + QStringLiteral(")"))
              << " | " << number(median(late), 0) << " | " << number(median(irregular), 0) << " | "
              << number(median(loops), 0) << " | "
              << (libraries.isEmpty() ? QStringLiteral("-")
                                      : number(median(libraries), 0) + QStringLiteral(" (")
                          + number(median(unneeded), 0) + QStringLiteral(")"))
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
            rounds.append(number(ratios.last(), 2) + QStringLiteral(" (load ") + table.roundLoads.value(i)
                          + QStringLiteral(")"));
        }
        out() << comparison.name << ": " << number(median(ratios), 2)
              << " (median; rounds: " << rounds.join(QStringLiteral(", ")) << ")\n";
    }
}

QString processorName()
{
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    if (!cpuinfo.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    for (const QByteArray& line : cpuinfo.readAll().split('\n'))
        if (line.startsWith("model name"))
            return QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
    return QStringLiteral("?");
}

// A clip the bench plays: made by ffmpeg from a test pattern of `size`, encoded with
// `encoding`, and only when a row that plays it is measured (each of its rows' names
// holds `tag`).
struct Clip {
    QString path;
    QString size;
    QStringList encoding;
    QString tag;         // empty: made for every run
    QString description; // for the table's heading
};

QStringList h264(const QString& pixelFormat)
{
    return {QStringLiteral("-pix_fmt"), pixelFormat,
            QStringLiteral("-c:v"),     QStringLiteral("libx264"),
            QStringLiteral("-preset"),  QStringLiteral("veryfast")};
}

bool makeClip(const Clip& clip)
{
    // The pattern of an odd size is drawn in RGB and converted, since drawn in 4:2:0
    // it would lose its last column and row.
    const bool odd = clip.size.section(u'x', 0, 0).toInt() % 2 || clip.size.section(u'x', 1, 1).toInt() % 2;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                             QStringLiteral("lavfi"), QStringLiteral("-i"),
                             QStringLiteral("testsrc2=size=%1:rate=%2:duration=%3%4")
                                 .arg(clip.size)
                                 .arg(kFramesPerSecond)
                                 .arg(kClipSeconds)
                                 .arg(odd ? QStringLiteral(",format=rgb24") : QString())}
                     + clip.encoding + QStringList{clip.path});
    return ffmpeg.waitForFinished(-1) && ffmpeg.exitCode() == 0;
}

// Keeps the rows whose name holds `text` (or any of the texts it joins with "|"), with
// the decode floors they are set against.
void keepRows(Table& table, const QString& text)
{
    if (text.isEmpty())
        return;
    const QStringList texts = text.split(u'|', Qt::SkipEmptyParts);
    QList<bool> kept(table.rows.size(), false);
    for (qsizetype i = 0; i < table.rows.size(); ++i)
        if (std::any_of(texts.cbegin(), texts.cend(),
                        [&](const QString& t) { return table.rows.at(i).name.contains(t); })) {
            kept[i] = true;
            kept[table.rows.at(i).floor] = true;
        }
    QList<Row> rows;
    QList<int> newIndex(table.rows.size(), 0);
    for (qsizetype i = 0; i < table.rows.size(); ++i)
        if (kept.at(i)) {
            newIndex[i] = int(rows.size());
            rows.append(table.rows.at(i));
        }
    for (Row& row : rows)
        row.floor = newIndex.at(row.floor);
    table.rows = rows;
}

struct Options {
    QString rows; // only the rows whose name holds this, when set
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
    const QString yuv420 = QStringLiteral("yuv420p");
    // The clips the rows play, each made only when a measured row plays it.
    const QList<Clip> clips{
        {dir.filePath(QStringLiteral("clip-1080p30.mp4")),
         QStringLiteral("1920x1080"),
         h264(yuv420),
         {},
         QStringLiteral("H.264 1080p")},
        {dir.filePath(QStringLiteral("clip-2160p30.mp4")), QStringLiteral("3840x2160"), h264(yuv420),
         QStringLiteral("2160p30"), QStringLiteral("H.264 2160p")},
        {dir.filePath(QStringLiteral("clip-1080p30-444.mp4")), QStringLiteral("1920x1080"),
         h264(QStringLiteral("yuv444p")), QStringLiteral("4:4:4"), QStringLiteral("H.264 High 4:4:4 1080p (yuv444p)")},
        {dir.filePath(QStringLiteral("clip-1080p30-10bit.mp4")), QStringLiteral("1920x1080"),
         h264(QStringLiteral("yuv420p10le")), QStringLiteral("10-bit"),
         QStringLiteral("H.264 High 10 1080p (yuv420p10le)")},
        {dir.filePath(QStringLiteral("clip-1917x1079.webm")),
         QStringLiteral("1917x1079"),
         {QStringLiteral("-pix_fmt"), yuv420, QStringLiteral("-c:v"), QStringLiteral("libvpx-vp9"),
          QStringLiteral("-deadline"), QStringLiteral("realtime"), QStringLiteral("-cpu-used"), QStringLiteral("8"),
          QStringLiteral("-row-mt"), QStringLiteral("1"), QStringLiteral("-b:v"), QStringLiteral("4M")},
         QStringLiteral("1917×1079"),
         QStringLiteral("VP9 1917×1079 (yuv420p)")},
    };
    const QString clip = clips.at(0).path;
    const QString uhdClip = clips.at(1).path;
    const QString clip444 = clips.at(2).path;
    const QString clip10 = clips.at(3).path;
    const QString oddClip = clips.at(4).path;
    const QList<std::pair<QString, QString>> formatClips{
        {QStringLiteral("4:4:4"), clip444}, {QStringLiteral("10-bit"), clip10}, {QStringLiteral("1917×1079"), oddClip}};
    const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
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
            return [=] {
                return runChild({QStringLiteral("--play"), mode, QStringLiteral("--clip"), file,
                                 QStringLiteral("--seconds"), secs, QStringLiteral("--x"), x},
                                display);
            };
        };
        QProcessEnvironment mpvEnvironment = QProcessEnvironment::systemEnvironment();
        mpvEnvironment.insert(QStringLiteral("DISPLAY"), display);
        auto reference = [=](const QString& geometry, const QString& file) {
            return [=] {
                return runMpv(mpv, file, {QStringLiteral("--vo=x11"), QStringLiteral("--geometry=") + geometry},
                              mpvEnvironment, xPid, options.seconds);
            };
        };
        Table table{QStringLiteral("On X11 (Xvfb 4480×2160)"), QStringLiteral("X"), {}, {}, {}};
        table.rows = {
            {QStringLiteral("decode floor: `ffmpeg -threads 1 -i CLIP -f null -`"),
             [=] { return runChild(floorCommand(clip, false), display); }},
            {QStringLiteral("paced decode floor: `ffmpeg -re -threads 1 -i CLIP -f null -`"),
             [=] { return runChild(floorCommand(clip, true), display); }},
            {QStringLiteral("wallpaper, one 1920×1080 screen"), play(QStringLiteral("one"), clip)},
            {QStringLiteral("wallpaper, two 1920×1080 screens, same video"), play(QStringLiteral("two"), clip)},
            {QStringLiteral("wallpaper, a 1920×1080 screen beside a 2560×1440 one"),
             play(QStringLiteral("mixed"), clip)},
            {QStringLiteral("wallpaper, one 3840×2160 screen"), play(QStringLiteral("uhd"), clip)},
            {QStringLiteral("wallpaper, one screen, paused"), play(QStringLiteral("paused"), clip)},
            {QStringLiteral("wallpaper, one screen, every 4th frame"), play(QStringLiteral("quarter"), clip)},
            {QStringLiteral("wallpaper, one screen, %1 pauses and resumes").arg(PauseCycles),
             play(QStringLiteral("pauses"), clip)},
        };
        if (!mpv.isEmpty())
            table.rows += QList<Row>{{QStringLiteral("reference: `mpv --vo=x11 --hwdec=no`, 1920×1080"),
                                      reference(QStringLiteral("1920x1080+0+0"), clip)},
                                     {QStringLiteral("reference: `mpv --vo=x11 --hwdec=no`, 3840×2160"),
                                      reference(QStringLiteral("3840x2160+0+0"), clip)}};
        const int uhdFloor = int(table.rows.size());
        table.rows += QList<Row>{
            {QStringLiteral("decode floor of the 2160p30 clip"),
             [=] { return runChild(floorCommand(uhdClip, false), display); }},
            {QStringLiteral("wallpaper, 2160p30 clip on one 1920×1080 screen"), play(QStringLiteral("one"), uhdClip),
             uhdFloor},
            {QStringLiteral("wallpaper, 2160p30 clip on one 3840×2160 screen"), play(QStringLiteral("uhd"), uhdClip),
             uhdFloor},
        };
        // Each clip of another format: its decode floor, the wallpaper and mpv on one 1920×1080 screen.
        for (const auto& [name, file] : formatClips) {
            const int floor = int(table.rows.size());
            table.rows += QList<Row>{
                {QStringLiteral("decode floor of the %1 clip").arg(name),
                 [=] { return runChild(floorCommand(file, false), display); }},
                {QStringLiteral("wallpaper, %1 clip on a 1920×1080 screen").arg(name),
                 play(QStringLiteral("one"), file), floor},
            };
            if (!mpv.isEmpty())
                table.rows.append(
                    {QStringLiteral("reference: `mpv --vo=x11 --hwdec=no`, %1 clip on 1920×1080").arg(name),
                     reference(QStringLiteral("1920x1080+0+0"), file), floor});
            table.comparisons.append({QStringLiteral("%1 clip on a 1920×1080 screen ÷ mpv on it").arg(name),
                                      QStringLiteral("wallpaper, %1 clip").arg(name),
                                      QStringLiteral("reference: `mpv --vo=x11 --hwdec=no`, %1 clip").arg(name)});
        }
        table.comparisons = QList<Comparison>{
            {QStringLiteral("two 1920×1080 screens ÷ one"), QStringLiteral("wallpaper, two"),
             QStringLiteral("wallpaper, one 1920")},
            {QStringLiteral("1920×1080 beside 2560×1440 ÷ one 1920×1080"), QStringLiteral("wallpaper, a 1920"),
             QStringLiteral("wallpaper, one 1920")},
            {QStringLiteral("one 3840×2160 screen ÷ mpv on it"), QStringLiteral("wallpaper, one 3840"),
             QStringLiteral("reference: `mpv --vo=x11 --hwdec=no`, 3840")},
            {QStringLiteral("one 1920×1080 screen ÷ mpv on it"), QStringLiteral("wallpaper, one 1920"),
             QStringLiteral("reference: `mpv --vo=x11 --hwdec=no`, 1920")},
        } + table.comparisons;
        keepRows(table, options.rows);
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
            const qint64 compositor = QFileInfo(sway->swaySocket()).fileName().section(u'.', 2, 2).toLongLong();
            const QProcessEnvironment env = sway->clientEnvironment();
            const QString c = QString::number(compositor);
            auto play = [=](const QString& mode, const QString& file) {
                return [=] {
                    return runChild({QStringLiteral("--play"), mode, QStringLiteral("--clip"), file,
                                     QStringLiteral("--seconds"), secs, QStringLiteral("--x"), c},
                                    {}, env);
                };
            };
            Table table{
                QStringLiteral("On Wayland (headless sway 1.7, pixman renderer)"), QStringLiteral("sway"), {}, {}, {}};
            table.rows = {
                {QStringLiteral("decode floor: `ffmpeg -threads 1 -i CLIP -f null -`"),
                 [=] { return runChild(floorCommand(clip, false), {}, env); }},
                {QStringLiteral("paced decode floor: `ffmpeg -re -threads 1 -i CLIP -f null -`"),
                 [=] { return runChild(floorCommand(clip, true), {}, env); }},
                {QStringLiteral("wallpaper, one 1920×1080 output"), play(QStringLiteral("wl-one"), clip)},
                {QStringLiteral("wallpaper, two 1920×1080 outputs, same video"), play(QStringLiteral("wl-two"), clip)},
                {QStringLiteral("wallpaper, a 1920×1080 output beside a 2560×1440 one"),
                 play(QStringLiteral("wl-mixed"), clip)},
                {QStringLiteral("wallpaper, one 3840×2160 output"), play(QStringLiteral("wl-uhd"), clip)},
                {QStringLiteral("wallpaper, one output, paused"), play(QStringLiteral("wl-paused"), clip)},
                {QStringLiteral("wallpaper, one output, %1 pauses and resumes").arg(PauseCycles),
                 play(QStringLiteral("wl-pauses"), clip)},
            };
            auto reference = [=](const QString& file) {
                return [=] {
                    return runMpv(mpv, file,
                                  {QStringLiteral("--vo=wlshm"), QStringLiteral("--fs"),
                                   QStringLiteral("--fs-screen-name=HEADLESS-1")},
                                  env, compositor, options.seconds);
                };
            };
            if (!mpv.isEmpty())
                table.rows.append(
                    {QStringLiteral("reference: `mpv --vo=wlshm --hwdec=no --fs`, 1920×1080"), reference(clip)});
            for (const auto& [name, file] : formatClips) {
                const int floor = int(table.rows.size());
                table.rows += QList<Row>{
                    {QStringLiteral("decode floor of the %1 clip").arg(name),
                     [=] { return runChild(floorCommand(file, false), {}, env); }},
                    {QStringLiteral("wallpaper, %1 clip on a 1920×1080 output").arg(name),
                     play(QStringLiteral("wl-one"), file), floor},
                };
                if (!mpv.isEmpty())
                    table.rows.append(
                        {QStringLiteral("reference: `mpv --vo=wlshm --hwdec=no --fs`, %1 clip on 1920×1080").arg(name),
                         reference(file), floor});
                table.comparisons.append(
                    {QStringLiteral("%1 clip on a 1920×1080 output ÷ mpv on it").arg(name),
                     QStringLiteral("wallpaper, %1 clip").arg(name),
                     QStringLiteral("reference: `mpv --vo=wlshm --hwdec=no --fs`, %1 clip").arg(name)});
            }
            table.comparisons = QList<Comparison>{
                {QStringLiteral("two 1920×1080 outputs ÷ one"), QStringLiteral("wallpaper, two"),
                 QStringLiteral("wallpaper, one 1920")},
                {QStringLiteral("1920×1080 beside 2560×1440 ÷ one 1920×1080"), QStringLiteral("wallpaper, a 1920"),
                 QStringLiteral("wallpaper, one 1920")},
                {QStringLiteral("one 1920×1080 output ÷ mpv on it"), QStringLiteral("wallpaper, one 1920"),
                 QStringLiteral("reference: `mpv --vo=wlshm --hwdec=no --fs`, 1920")},
            } + table.comparisons;
            keepRows(table, options.rows);
            tables.append(table);
        }
    }

    // The clips the measured rows play: a clip with a tag is played by the rows whose
    // name holds it, the first clip by the other rows and the long run.
    auto playedBy = [&](const std::function<bool(const QString&)>& rowPlays) {
        return std::any_of(tables.cbegin(), tables.cend(), [&](const Table& t) {
            return std::any_of(t.rows.cbegin(), t.rows.cend(), [&](const Row& r) { return rowPlays(r.name); });
        });
    };
    QStringList made;
    for (const Clip& c : clips) {
        const bool needed = c.tag.isEmpty()
            ? (options.longSeconds > 0 && options.x11) || playedBy([&](const QString& row) {
                  return std::none_of(clips.cbegin(), clips.cend(), [&](const Clip& other) {
                      return !other.tag.isEmpty() && row.contains(other.tag);
                  });
              })
            : playedBy([&](const QString& row) { return row.contains(c.tag); });
        if (!needed)
            continue;
        if (!makeClip(c)) {
            QTextStream(stderr) << "ffmpeg could not make the clip " << c.description << "\n";
            return 1;
        }
        made.append(c.description);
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
        Table table{QStringLiteral("Over %1 s on X11: one 1920×1080 screen").arg(options.longSeconds),
                    QStringLiteral("X"),
                    {},
                    {},
                    {}};
        table.rows = {
            {QStringLiteral("decode floor: `ffmpeg -threads 1 -stream_loop N -i CLIP -f null -`"),
             [=] { return runChild(floorCommand(clip, false, options.longSeconds), display); }},
            {QStringLiteral("wallpaper, one 1920×1080 screen"),
             [=] {
                 return runChild({QStringLiteral("--play"), QStringLiteral("one"), QStringLiteral("--clip"), clip,
                                  QStringLiteral("--seconds"), longSecs, QStringLiteral("--x"), x},
                                 display);
             }},
        };
        for (Row& row : table.rows)
            row.results.append(row.run());
        table.roundLoads.append(loadAverage());
        tables.append(table);
    }
    const QString loadAfter = loadAverage();

    out() << "Clips of " << kClipSeconds << " s at " << kFramesPerSecond << " frames a second ("
          << made.join(QStringLiteral(", ")) << "); ";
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
    if (raw.value(0) == QStringLiteral("--measure")) {
        QCoreApplication app(argc, argv);
        return measureCommand(raw.mid(2), raw.value(1).toDouble());
    }
    if (!option(QStringLiteral("--play"), {}).isEmpty()) {
        muralis::prepareProcessEnvironment();
        QApplication app(argc, argv);
        return playAsWallpaper(option(QStringLiteral("--clip"), {}), option(QStringLiteral("--play"), {}),
                               option(QStringLiteral("--seconds"), QString::number(kDefaultSeconds)).toInt(),
                               option(QStringLiteral("--x"), QStringLiteral("0")).toLongLong());
    }
    QCoreApplication app(argc, argv);
    Options options;
    options.seconds = option(QStringLiteral("--seconds"), QString::number(kDefaultSeconds)).toInt();
    options.rounds = std::max(1, option(QStringLiteral("--rounds"), QString::number(kDefaultRounds)).toInt());
    options.longSeconds = option(QStringLiteral("--long"), QString::number(kDefaultLongSeconds)).toInt();
    options.rows = option(QStringLiteral("--rows"), {});
    // Both desktops unless one is asked for.
    options.x11 = !raw.contains(u"--wayland");
    options.wayland = !raw.contains(u"--x11");
    if (raw.contains(u"--long-only")) {
        options.longOnly = true;
        options.rounds = 0;
        options.x11 = true;
        options.wayland = false;
        options.longSeconds = std::max(options.longSeconds, kClipSeconds);
    }
    return orchestrate(options);
}
