/*
 * Tests MappedFilePages in two ways. One test feeds releasableRanges smaps text built by mapping()
 * and checks which paths it returns. The other maps a temporary file twice into this process,
 * calls releaseOwn and reads /proc/self/smaps through residentKiB to see which pages left memory.
 * mapping() always writes the same 16 KiB address range, so every returned range must carry those
 * two addresses and only the path decides a row.
 */
#include "support/TestMain.h"

#include "platform/MappedFilePages.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace tst_mappedfilepages {

using namespace muralis;

namespace {

// A mapping's first line in /proc/<pid>/smaps and the fields that decide.
QByteArray mapping(const QByteArray& perms, const QByteArray& path, qint64 rss, qint64 anonymous = 0, qint64 swap = 0,
                   const QByteArray& inode = "1234")
{
    // One smaps entry: a header line with the range 7f0000001000-7f0000005000 (0x4000 bytes, the
    // 16 kB given as Size), permissions, offset, device, inode and path, then the fields. Only
    // Rss, Anonymous and Swap vary. Rows for anonymous and kernel mappings pass inode "0".
    return "7f0000001000-7f0000005000 " + perms + " 00000000 08:01 " + inode + "                    " + path
        + "\nSize:                 16 kB\nRss:                " + QByteArray::number(rss)
        + " kB\nPss:                  4 kB\nAnonymous:          " + QByteArray::number(anonymous)
        + " kB\nSwap:               " + QByteArray::number(swap) + " kB\nVmFlags: rd mr mw me\n";
}

// The resident KiB of this process's mapping that starts at `address`; -1 when none does.
qint64 residentKiB(const void* address)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return -1;
    // smaps prints addresses in lowercase hex without "0x", which is what QByteArray::number with
    // base 16 yields. The trailing '-' stops one address from matching a longer one that begins
    // with the same digits.
    const QByteArray start = QByteArray::number(quintptr(address), 16) + '-';
    bool inside = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        // A header line has a '-' in its address range and no ':' in its first field; field lines
        // such as "Rss:" and "VmFlags:" do. Each header resets inside, so only the fields of the
        // mapping starting at address are read.
        if (line.contains('-') && !line.left(line.indexOf(' ')).contains(':'))
            inside = line.startsWith(start);
        else if (inside && line.startsWith("Rss:"))
            return line.simplified().split(' ').value(1).toLongLong();
    }
    // Reached when no mapping starts at address; the same -1 is returned when smaps cannot be
    // opened.
    return -1;
}

} // namespace

class TestMappedFilePages : public QObject {
    Q_OBJECT
private slots:
    // Which mappings may be handed back: only read-only regular files with none of
    // the program's own copies among their pages.
    void onlyReadOnlyFilePagesMayGo_data()
    {
        QTest::addColumn<QByteArray>("smaps");
        QTest::addColumn<QStringList>("released");
        const QByteArray library = "/usr/lib/libQt6Widgets.so.6";
        // Executable library pages that are resident and not the program's own copies.
        QTest::newRow("library code") << mapping("r-xp", library, 12) << QStringList{QString::fromUtf8(library)};
        // A space in the folder name and a versioned suffix must not cut the path short; a shared
        // read-only mapping also qualifies.
        QTest::newRow("plug-in, versioned, shared")
            << mapping("r--s", "/usr/lib/x86_64-linux-gnu/qt6/plugins/a b/libq.so.6.4.2", 8)
            << QStringList{QStringLiteral("/usr/lib/x86_64-linux-gnu/qt6/plugins/a b/libq.so.6.4.2")};
        // Fonts and caches come and go while the program runs: their place may hold
        // another mapping by the time it is handed back.
        QTest::newRow("font") << mapping("r--s", "/usr/share/fonts/a b.ttf", 8) << QStringList();
        // The name contains ".so", yet the mapping is not returned.
        QTest::newRow("cache named like a library") << mapping("r--p", "/var/cache/x.so.cache", 8) << QStringList();
        // Four KiB marked Anonymous means the program holds its own copies in this mapping, so the
        // whole mapping is kept.
        QTest::newRow("relocated data") << mapping("r--p", library, 12, 4) << QStringList();
        QTest::newRow("own copy swapped out") << mapping("r--p", library, 8, 0, 4) << QStringList();
        QTest::newRow("writable") << mapping("rw-p", library, 12) << QStringList();
        // Rss 0 leaves nothing to release, and the mapping is not returned.
        QTest::newRow("nothing resident") << mapping("r-xp", library, 0) << QStringList();
        QTest::newRow("device") << mapping("r--s", "/dev/dri/renderD128", 12) << QStringList();
        QTest::newRow("shared memory") << mapping("r--s", "/memfd:frames", 12) << QStringList();
        QTest::newRow("replaced file") << mapping("r-xp", library + " (deleted)", 12) << QStringList();
        QTest::newRow("anonymous") << mapping("r--p", "", 12, 0, 0, "0") << QStringList();
        QTest::newRow("kernel's") << mapping("r--p", "[vvar]", 12, 0, 0, "0") << QStringList();
        // Four entries in one text are judged one by one. The same library is refused for its
        // entry with Anonymous pages and accepted for its clean one, and the result keeps smaps
        // order.
        QTest::newRow("each mapping for itself")
            << mapping("r--p", library, 12, 4) + mapping("r-xp", library, 20) + mapping("rw-p", "", 8, 8, 0, "0")
                + mapping("r--p", "/usr/lib/libb.so", 4)
            << QStringList{QString::fromUtf8(library), QStringLiteral("/usr/lib/libb.so")};
    }
    void onlyReadOnlyFilePagesMayGo()
    {
        QFETCH(QByteArray, smaps);
        QFETCH(QStringList, released);
        QStringList paths;
        for (const MappedFilePages::Range& range : MappedFilePages::releasableRanges(smaps)) {
            // Both ends are parsed from the header's hex range, so each returned range must equal
            // 0x7f0000001000 to 0x7f0000005000.
            QCOMPARE(range.start, quintptr(0x7f0000001000));
            QCOMPARE(range.end, quintptr(0x7f0000005000));
            QVERIFY(range.residentKiB > 0);
            paths << range.path;
        }
        QCOMPARE(paths, released);
    }

    // In this process: the pages read from a file leave its memory and read back
    // the same; a page the program changed in its own copy (then made read-only, as
    // the loader does with relocated data) stays as it was changed.
    void readPagesGoAndOwnCopiesStay()
    {
        QTemporaryDir dir;
        const long page = ::sysconf(_SC_PAGESIZE);
        constexpr int kPages = 16;
        // Sixteen pages filled with a repeating 'a' to 'z' pattern, so every page holds data and
        // later compares can tell the pages apart.
        QByteArray content(kPages * page, '\0');
        for (qsizetype i = 0; i < content.size(); ++i)
            content[i] = char('a' + i % 26);
        QFile file(dir.filePath(QStringLiteral("libdata.so")));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(content), content.size());
        QVERIFY(file.flush());

        const size_t length = size_t(content.size());
        // A read-only private mapping whose pages only ever come from the file.
        auto* read = static_cast<char*>(::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, file.handle(), 0));
        // The same file mapped writable and private, so a write gives this process its own copy of
        // the written page.
        auto* copied
            = static_cast<char*>(::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE, file.handle(), 0));
        QVERIFY(read != MAP_FAILED && copied != MAP_FAILED);
        // The guard unmaps both regions on every exit, including the early returns of a failing
        // QVERIFY.
        const auto unmap = qScopeGuard([&] {
            ::munmap(read, length);
            ::munmap(copied, length);
        });
        // Writing one byte copies only the first page into this process; the other fifteen remain
        // file pages.
        copied[0] = '#';
        // Made read-only afterwards, so the permissions look like the read mapping's and only the
        // Anonymous count tells the two apart.
        QVERIFY(::mprotect(copied, length, PROT_READ) == 0);
        long sum = 0;
        // Reading one byte of each page in both mappings makes every page resident. The sum is
        // then checked, so the reads are used.
        for (size_t i = 0; i < length; i += size_t(page))
            sum += read[i] + copied[i];
        QVERIFY(sum > 0);
        // All pages of the read mapping are resident: with 4096-byte pages, 16 * 4096 / 1024 = 64
        // KiB.
        QCOMPARE(residentKiB(read), kPages * page / 1024);

        // releaseOwn returns at least the KiB of the read mapping it handed back, 64 with
        // 4096-byte pages.
        QVERIFY(MappedFilePages::releaseOwn() >= kPages * page / 1024);
        QCOMPARE(residentKiB(read), 0);
        // The copied mapping stays fully resident, all 16 pages, although only its first page was
        // written: a mapping with any own copies is kept whole.
        QCOMPARE(residentKiB(copied), kPages * page / 1024);
        QCOMPARE(copied[0], '#');
        QVERIFY(std::memcmp(copied + 1, content.constData() + 1, length - 1) == 0);
        // Pages that were handed back read back from the file unchanged.
        QVERIFY(std::memcmp(read, content.constData(), length) == 0);
    }
};

MURALIS_TEST_MAIN(TestMappedFilePages)

} // namespace tst_mappedfilepages

#include "tst_mappedfilepages.moc"
