#include "platform/ProcessIdentity.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QStringList>

#include <unistd.h>

namespace muralis {

namespace {

QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(4096);
}

// The boot's own id: process ids and start times count again from every boot.
QString bootId()
{
    static const QString id
        = QString::fromLatin1(readSmallFile(QStringLiteral("/proc/sys/kernel/random/boot_id")).trimmed());
    return id;
}

// The start of the process `pid` in clock ticks since the boot (the 22nd field of its
// stat file); empty when it does not run.
QString startTicks(qint64 pid)
{
    const QByteArray line = readSmallFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // The command name stands in parentheses and may hold blanks and parentheses.
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0)
        return {};
    const QList<QByteArray> fields = line.mid(nameEnd + 2).split(' ');
    // After the name: the state is field 3 of the file, the start time field 22.
    constexpr int kStartAfterName = 22 - 3;
    if (fields.size() <= kStartAfterName)
        return {};
    return QString::fromLatin1(fields.at(kStartAfterName));
}

} // namespace

QString ProcessIdentity::current()
{
    static const QString identity = of(::getpid());
    return identity;
}

QString ProcessIdentity::of(qint64 pid)
{
    if (pid <= 0)
        return {};
    const QString start = startTicks(pid);
    if (start.isEmpty())
        return {};
    return QString::number(pid) + u':' + start + u':' + bootId();
}

bool ProcessIdentity::isRunning(const QString& identity)
{
    const QStringList parts = identity.split(u':');
    if (parts.size() != 3)
        return false;
    bool ok = false;
    const qint64 pid = parts.at(0).toLongLong(&ok);
    return ok && !identity.isEmpty() && of(pid) == identity;
}

} // namespace muralis
