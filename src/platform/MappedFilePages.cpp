#include "platform/MappedFilePages.h"

#include <QFile>

#include <algorithm>

#include <sys/mman.h>

namespace muralis::MappedFilePages {

namespace {

// "Name:   123 kB" -> 123.
qint64 kibOf(const QByteArray& line)
{
    const QList<QByteArray> fields = line.simplified().split(' ');
    return fields.size() >= 2 ? fields.at(1).toLongLong() : 0;
}

bool isRegularFile(const QByteArray& path, const QByteArray& inode)
{
    return path.startsWith('/') && inode != "0" && !path.startsWith("/dev/") && !path.startsWith("/memfd:")
        && !path.startsWith("/SYSV") && !path.endsWith(" (deleted)");
}

// A shared library or plug-in ("libx.so", "libx.so.6.4.2"). Only these: they stay
// mapped until the program ends, whereas other files (fonts, caches) are mapped and
// unmapped as they are used, and an address read from the list could by the time it
// is handed back hold a new mapping with the program's own data.
bool isSharedObject(const QByteArray& path)
{
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    const qsizetype so = name.indexOf(".so");
    if (so <= 0)
        return false;
    const QByteArray version = name.mid(so + 3);
    return version.isEmpty() || (version.startsWith('.') && std::all_of(version.cbegin(), version.cend(), [](char c) {
                                     return c == '.' || (c >= '0' && c <= '9');
                                 }));
}

} // namespace

QList<Range> releasableRanges(const QByteArray& smaps)
{
    QList<Range> ranges;
    // The mapping being read, until its fields say whether it may go.
    Range current;
    bool candidate = false;
    bool ownPages = false;
    const auto close = [&] {
        if (candidate && !ownPages && current.residentKiB > 0)
            ranges.append(current);
        candidate = false;
    };
    for (const QByteArray& line : smaps.split('\n')) {
        if (line.isEmpty())
            continue;
        // A mapping's first line: "start-end perms offset device inode [path]"; its
        // fields' lines start with a name and a colon.
        const qsizetype dash = line.indexOf('-');
        const qsizetype space = line.indexOf(' ');
        if (dash > 0 && space > dash && !line.left(space).contains(':')) {
            close();
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 5)
                continue;
            bool startOk = false;
            bool endOk = false;
            const QByteArray& span = fields.at(0);
            current = Range{};
            current.start = quintptr(span.left(dash).toULongLong(&startOk, 16));
            current.end = quintptr(span.mid(dash + 1).toULongLong(&endOk, 16));
            const QByteArray& perms = fields.at(1);
            // The path is the rest of the line after the inode, spaces and all.
            qsizetype at = 0;
            for (int i = 0; i < 5 && at >= 0; ++i) {
                at = line.indexOf(' ', at);
                while (at >= 0 && at < line.size() && line.at(at) == ' ')
                    ++at;
            }
            const QByteArray path = at > 0 && at < line.size() ? line.mid(at).trimmed() : QByteArray();
            current.path = QString::fromUtf8(path);
            candidate = startOk && endOk && current.end > current.start && perms.size() >= 2 && perms.at(0) == 'r'
                && perms.at(1) != 'w' && isRegularFile(path, fields.at(4)) && isSharedObject(path);
            ownPages = false;
        } else if (line.startsWith("Rss:")) {
            current.residentKiB = kibOf(line);
        } else if (line.startsWith("Anonymous:") || line.startsWith("Swap:")) {
            // The program's own copies of pages (relocated, or written before the
            // mapping was made read-only), in memory or swapped out.
            if (kibOf(line) > 0)
                ownPages = true;
        }
    }
    close();
    return ranges;
}

qint64 release(const QList<Range>& ranges)
{
    qint64 released = 0;
    for (const Range& range : ranges) {
        // Read-only pages read from their file: dropping them loses nothing, and a
        // later touch reads them again from the file cache.
        if (::madvise(reinterpret_cast<void*>(range.start), range.end - range.start, MADV_DONTNEED) == 0)
            released += range.residentKiB;
    }
    return released;
}

qint64 releaseOwn()
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return 0;
    return release(releasableRanges(smaps.readAll()));
}

} // namespace muralis::MappedFilePages
