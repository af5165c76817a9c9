/*
 * Keeps a JSON journal of the files inside the downloads folder that processes of the program are
 * placing, so files left by a run that ended early can be found later. Each entry holds a name
 * relative to the downloads folder, the owning process's identity and, optionally, a stat
 * fingerprint of the file. The journal is read once, at open or at the first call needing it:
 * entries of other running processes are left out and the rest become m_earlier. This instance's
 * additions live in m_current, handled earlier entries go to m_settled, every public call holds
 * m_mutex, and each write merges other processes' entries under a lock file.
 */
#include "catalog/DownloadJournal.h"

#include "base/LogCategories.h"
#include "base/QuotedFileName.h"
#include "catalog/DownloadTransfer.h"
#include "catalog/LibraryFile.h"
#include "platform/CheckedFileWrite.h"
#include "platform/ProcessIdentity.h"
#include "platform/RegularFileRead.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QRegularExpression>

#include <algorithm>

#include <sys/stat.h>

namespace muralis {

namespace {
// How long a write waits for another process's write of the journal.
constexpr int kLockWaitMs = 2000;
// A lock file older than this counts as left behind and may be taken over by tryLock.
constexpr int kStaleLockMs = 30'000;

// Names reach this after QDir::cleanPath, so "a/../../b" arrives as "../b" and is refused.
bool isInsideName(const QString& name)
{
    return !name.isEmpty() && !QDir::isAbsolutePath(name) && name != u".." && !name.startsWith(u"../");
}
} // namespace

// m_madeAt is the time used for naming a set-aside journal when loading happens lazily instead of
// through open.
DownloadJournal::DownloadJournal(QString path, QString downloadsFolder, QDateTime madeAt)
    : m_path(std::move(path))
    , m_downloadsFolder(QDir::cleanPath(downloadsFolder))
    , m_owner(ProcessIdentity::current())
    , m_madeAt(std::move(madeAt))
{}

// Gives the path relative to the downloads folder, or empty for a path outside it: with the folder
// /d, "/d/a/b.jpg" gives "a/b.jpg" while "/x.jpg" gives "../x.jpg" and is refused. Callers skip an
// empty result.
QString DownloadJournal::entryFor(const QString& path) const
{
    if (path.isEmpty())
        return {};
    const QString relative = QDir(m_downloadsFolder).relativeFilePath(QDir::cleanPath(path));
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative == u".." || relative.startsWith(u"../"))
        return {};
    return relative;
}

void DownloadJournal::open(const QDateTime& now)
{
    QMutexLocker lock(&m_mutex);
    loadLocked(now);
}

bool DownloadJournal::isPartialFileName(const QString& name)
{
    // Made per call: names are looked at on workers.
    const QRegularExpression pattern(
        QRegularExpression::wildcardToRegularExpression(DownloadTransfer::partialFilePattern()));
    // wildcardToRegularExpression yields an anchored expression, so the whole name must match the
    // glob.
    return pattern.match(name).hasMatch();
}

QString DownloadJournal::fileIdentity(const QString& path)
{
    struct stat info {};
    // lstat does not follow links, so a symbolic link, a missing path or anything but a regular
    // file gives an empty identity.
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    // Device, inode, size and modification time to the nanosecond; a rename within one file system
    // keeps all of them.
    return QStringLiteral("%1:%2:%3:%4.%5")
        .arg(quint64(info.st_dev))
        .arg(quint64(info.st_ino))
        .arg(qint64(info.st_size))
        .arg(qint64(info.st_mtim.tv_sec))
        .arg(qint64(info.st_mtim.tv_nsec));
}

QList<DownloadJournal::Entry> DownloadJournal::readEntries(bool* ok) const
{
    *ok = false;
    const RegularFileRead file = RegularFileRead::of(m_path, MaxBytes);
    // A missing journal counts as a readable empty one; only an unreadable file or one not holding
    // a JSON array leaves ok false.
    if (file.status == RegularFileRead::Status::missing) {
        *ok = true;
        return {};
    }
    const QJsonDocument document = file.isRead() ? QJsonDocument::fromJson(file.bytes) : QJsonDocument();
    if (!document.isArray())
        return {};
    *ok = true;
    QList<Entry> entries;
    for (const QJsonValue& value : document.array()) {
        // An older journal lists bare names.
        const QJsonObject object = value.toObject();
        Entry entry;
        // A value that is neither a string nor an object gives an empty name, which isInsideName
        // refuses; an entry equal to one already kept is dropped too.
        entry.name = QDir::cleanPath(value.isString() ? value.toString() : object.value(u"name").toString());
        entry.owner = object.value(u"owner").toString();
        entry.file = object.value(u"file").toString();
        // Only names inside the downloads folder count.
        if (isInsideName(entry.name) && !entries.contains(entry))
            entries << entry;
    }
    return entries;
}

void DownloadJournal::loadLocked(const QDateTime& now)
{
    // m_loaded is set before reading, so a failed load is not tried again by this instance.
    if (std::exchange(m_loaded, true))
        return;
    bool ok = false;
    const QList<Entry> entries = readEntries(&ok);
    if (!ok) {
        // Read again only to describe the problem in the warning.
        const RegularFileRead file = RegularFileRead::of(m_path, MaxBytes);
        // Nothing can be learnt from it, and nothing is removed because of it; it is
        // kept for a person to look at, and a new journal begins.
        const QString aside = LibraryFile::asideName(m_path, now);
        if (QFile::rename(m_path, aside)) {
            qCWarning(lcLibrary).noquote()
                << "The journal of downloads" << quotedFileName(m_path) << "cannot be read:" << file.describe(MaxBytes)
                << "- kept it as" << quotedFileName(aside);
        } else {
            // Without the move the instance stops noting: addLocked refuses, and remove and
            // dropLeftovers skip their write. After a successful move the next write starts a
            // fresh file.
            m_unusable = true;
            qCWarning(lcLibrary).noquote()
                << "The journal of downloads" << quotedFileName(m_path) << "cannot be read:" << file.describe(MaxBytes)
                << "- and cannot be kept aside; no download is kept until it can be";
        }
        return;
    }
    int running = 0;
    for (const Entry& entry : entries) {
        // Another process of the program that still runs is placing it: its own.
        if (!entry.owner.isEmpty() && entry.owner != m_owner && ProcessIdentity::isRunning(entry.owner)) {
            ++running;
            continue;
        }
        m_earlier << entry;
    }
    if (running > 0)
        qCInfo(lcLibrary).noquote() << "Files of the downloads folder another running copy of the program is placing:"
                                    << running << "- they are left to it";
}

bool DownloadJournal::writeLocked()
{
    // Other processes of the program write the same file: theirs are read again, under
    // a lock, and kept; this run's own and the leftovers it dealt with are its to say.
    QLockFile lock(m_path + QStringLiteral(".lock"));
    lock.setStaleLockTime(kStaleLockMs);
    // If the lock is not had within 2 s the write goes on without it; a lock that was had is
    // released when lock goes out of scope.
    if (!lock.tryLock(kLockWaitMs))
        qCWarning(lcLibrary).noquote() << "The journal of downloads is held by another process; written all the same";
    bool ok = false;
    QList<Entry> entries;
    // This process's entries in the file are dropped here and rebuilt from m_earlier and m_current
    // below; other owners' entries stay unless settled.
    for (const Entry& entry : readEntries(&ok))
        if (entry.owner != m_owner && !m_settled.contains(entry))
            entries << entry;
    // An earlier journal of this same process (one made again) left these.
    for (const Entry& entry : std::as_const(m_earlier))
        if (entry.owner == m_owner && !m_settled.contains(entry) && !entries.contains(entry))
            entries << entry;
    entries << m_current;
    // With nothing left to note the file is removed, not written empty; a file already missing
    // counts as success.
    if (entries.isEmpty()) {
        if (QFile::exists(m_path) && !QFile::remove(m_path)) {
            qCWarning(lcLibrary).noquote() << "Cannot remove the journal of downloads" << quotedFileName(m_path);
            return false;
        }
        return true;
    }
    // Sorting by name, then owner, gives the same bytes for the same entries whatever order they
    // were gathered in.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return std::tie(a.name, a.owner) < std::tie(b.name, b.owner); });
    QJsonArray array;
    for (const Entry& entry : std::as_const(entries)) {
        // An empty owner or file is left out, and readEntries reads a missing key back as empty.
        QJsonObject object{{QStringLiteral("name"), entry.name}};
        if (!entry.owner.isEmpty())
            object.insert(QStringLiteral("owner"), entry.owner);
        if (!entry.file.isEmpty())
            object.insert(QStringLiteral("file"), entry.file);
        array.append(object);
    }
    const QByteArray bytes = QJsonDocument(array).toJson(QJsonDocument::Compact);
    if (const std::optional<FileProblem> problem = CheckedFileWrite::replace(m_path, bytes)) {
        qCWarning(lcLibrary).noquote() << "Cannot write the journal of downloads" << quotedFileName(m_path) << ":"
                                       << problem->systemText();
        return false;
    }
    return true;
}

bool DownloadJournal::addLocked(const QList<Entry>& entries)
{
    loadLocked(m_madeAt);
    if (m_unusable) {
        qCWarning(lcLibrary).noquote() << "The journal of downloads" << quotedFileName(m_path)
                                       << "cannot be used; nothing is noted in it";
        return false;
    }
    const QList<Entry> before = m_current;
    bool changed = false;
    for (const Entry& entry : entries) {
        // entryFor gives an empty name for a path outside the downloads folder; such paths are not
        // noted.
        if (entry.name.isEmpty())
            continue;
        const auto same = std::find_if(m_current.begin(), m_current.end(),
                                       [&entry](const Entry& e) { return e.name == entry.name; });
        // m_current keeps one entry per name: an equal entry changes nothing, a different one,
        // such as a new file identity, replaces it.
        if (same != m_current.end() && *same == entry)
            continue;
        if (same != m_current.end())
            *same = entry;
        else
            m_current << entry;
        changed = true;
    }
    // No change needs no write and counts as success. A failed write puts m_current back to
    // before, so memory agrees with the file.
    if (!changed || writeLocked())
        return true;
    m_current = before;
    return false;
}

bool DownloadJournal::add(const QStringList& paths)
{
    QMutexLocker lock(&m_mutex);
    QList<Entry> entries;
    for (const QString& path : paths)
        entries << Entry{entryFor(path), m_owner, {}};
    return addLocked(entries);
}

bool DownloadJournal::addPlacing(const QString& target, const QString& source)
{
    QMutexLocker lock(&m_mutex);
    // The target's name is stored with the source's identity; stillNotes compares it with the
    // identity of the file then at the target, so it matches only while that is the same unchanged
    // file.
    return addLocked({Entry{entryFor(target), m_owner, fileIdentity(source)}});
}

bool DownloadJournal::lists(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    loadLocked(m_madeAt);
    const QString name = entryFor(path);
    if (name.isEmpty())
        return false;
    const auto named = [&name](const Entry& e) { return e.name == name; };
    if (std::any_of(m_current.begin(), m_current.end(), named))
        return true;
    // Earlier entries count only until settled; current ones always count.
    return std::any_of(m_earlier.begin(), m_earlier.end(),
                       [&](const Entry& e) { return named(e) && !m_settled.contains(e); });
}

bool DownloadJournal::stillNotes(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    loadLocked(m_madeAt);
    const QString name = entryFor(path);
    if (name.isEmpty())
        return false;
    QList<Entry> noted;
    for (const Entry& entry : std::as_const(m_current))
        if (entry.name == name)
            noted << entry;
    for (const Entry& entry : std::as_const(m_earlier))
        if (entry.name == name && !m_settled.contains(entry))
            noted << entry;
    if (noted.isEmpty())
        return false;
    const QString identity = fileIdentity(path);
    // A path is still noted when any of its entries has no identity or one equal to the file now
    // there; a missing or replaced file matches only entries without one.
    return std::any_of(noted.begin(), noted.end(),
                       [&identity](const Entry& e) { return e.file.isEmpty() || e.file == identity; });
}

void DownloadJournal::remove(const QStringList& paths)
{
    QMutexLocker lock(&m_mutex);
    loadLocked(m_madeAt);
    bool changed = false;
    for (const QString& path : paths) {
        const QString name = entryFor(path);
        if (name.isEmpty())
            continue;
        // Current entries leave the list; earlier ones stay in m_earlier but are marked settled,
        // which keeps writeLocked from carrying them on.
        changed = m_current.removeIf([&name](const Entry& e) { return e.name == name; }) > 0 || changed;
        for (const Entry& entry : std::as_const(m_earlier)) {
            if (entry.name == name && !m_settled.contains(entry)) {
                m_settled << entry;
                changed = true;
            }
        }
    }
    if (changed && !m_unusable)
        writeLocked();
}

QStringList DownloadJournal::leftovers()
{
    QMutexLocker lock(&m_mutex);
    loadLocked(m_madeAt);
    QStringList paths;
    // The same name under two owners gives one path; the result is sorted.
    for (const Entry& entry : std::as_const(m_earlier)) {
        const QString path = QDir(m_downloadsFolder).filePath(entry.name);
        if (!m_settled.contains(entry) && !paths.contains(path))
            paths << path;
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

bool DownloadJournal::isInFlight(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    // Reads only m_current, which only addLocked fills after loading, so no load is needed here.
    const QString name = entryFor(path);
    return !name.isEmpty()
        && std::any_of(m_current.begin(), m_current.end(), [&name](const Entry& e) { return e.name == name; });
}

void DownloadJournal::dropLeftovers()
{
    QMutexLocker lock(&m_mutex);
    loadLocked(m_madeAt);
    bool changed = false;
    // Settling every earlier entry hides it from lists, stillNotes and leftovers, and the write
    // below leaves it out of the file.
    for (const Entry& entry : std::as_const(m_earlier)) {
        if (!m_settled.contains(entry)) {
            m_settled << entry;
            changed = true;
        }
    }
    if (changed && !m_unusable)
        writeLocked();
}

} // namespace muralis
