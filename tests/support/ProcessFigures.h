#pragma once

// What the benches read of a process while it runs: processor time and memory from
// the kernel, the X server it draws on, and the "key=value" lines a bench's child
// process prints its figures in.

#include <QByteArray>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QString>
#include <QTimer>

#include <optional>

#include <sys/resource.h>
#include <unistd.h>

namespace muralis::test {

// Processor seconds (user and system) of this process (RUSAGE_SELF) or of its
// children that have ended (RUSAGE_CHILDREN).
inline double usageCpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Peak resident memory in KiB of the same.
inline long usagePeakKiB(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss;
}

// Processor seconds (user and system, all threads) a running process has used so
// far; nothing once it has gone.
inline std::optional<double> processCpuSeconds(qint64 pid)
{
    if (pid <= 0)
        return std::nullopt;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    // Fields 14 and 15 of the file (utime, stime) are 11 and 12 after the name.
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// A memory figure in KiB of /proc/<process>/status ("self" or a process id), such
// as "VmHWM" (peak resident) or "VmRSS" (resident now); nothing when not there.
inline std::optional<qint64> processStatusKiB(const QString& process, const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray prefix = field + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong();
    }
    return std::nullopt;
}

// The X server this process draws on, from the lock file of its display; 0 when
// there is none.
inline qint64 xServerPid()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        return 0;
    const QString number = display.section(QLatin1Char(':'), 1).section(QLatin1Char('.'), 0, 0);
    QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(number));
    if (!lock.open(QIODevice::ReadOnly))
        return 0;
    return lock.readAll().trimmed().toLongLong();
}

// Lets the program run for `ms`.
inline void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The figures of a "key=value key=value" line.
inline QMap<QString, double> parseFigures(const QByteArray& text)
{
    QMap<QString, double> values;
    for (const QByteArray& part : text.trimmed().split(' ')) {
        const QList<QByteArray> kv = part.split('=');
        if (kv.size() == 2)
            values.insert(QString::fromUtf8(kv.at(0)), kv.at(1).toDouble());
    }
    return values;
}

} // namespace muralis::test
