#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace muralis {

// The resident pages of the libraries the program maps and only reads (the code and
// read-only data of its libraries and plug-ins). Handed back, they
// leave the program's resident memory and stay in the system's file cache, which the
// kernel may reclaim when memory runs short; a page still in use comes back from that
// cache on its next touch. Handed back once the main window closed, the pages only
// the window used are gone until it opens again.
namespace MappedFilePages {

// One mapping that may be handed back: from `start` to `end` (page-aligned), with
// `residentKiB` in memory.
struct Range {
    quintptr start = 0;
    quintptr end = 0;
    qint64 residentKiB = 0;
    QString path;
};

// From the text of /proc/<pid>/smaps: the mappings of shared libraries that the
// program can only read (no write permission) and none of whose resident pages is its
// own copy (a relocated page is anonymous: handing it back would lose the copy), with
// pages in memory. Other files (fonts, caches: unmapped as they are used, so their
// place may hold a new mapping by the time it is handed back), device files and shared
// memory are never among them.
QList<Range> releasableRanges(const QByteArray& smaps);

// Hands back the resident pages of `ranges`; the KiB that were resident in them.
qint64 release(const QList<Range>& ranges);

// Hands back this process's releasable ranges, read now; the KiB handed back. Reading
// the mappings takes a while in a large process (a few hundred ms): call it from a
// worker thread.
qint64 releaseOwn();

} // namespace MappedFilePages

} // namespace muralis
