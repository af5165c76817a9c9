#pragma once

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

namespace muralis {

// The files of finished downloads that are in the library's folders but whose record
// is not saved yet, and the partial files of transfers, kept in a small file beside
// the library's lists. A program that stops between placing a download and saving its
// record leaves such a file behind: the next start finds it listed here and, when no
// record names it, removes it. Only files listed here are ever removed that way; a
// file merely named like a download is the person's. Entries are names inside the
// downloads folder ("photo_1_large.jpg", "Thumbnails/thumb_photo_1.jpg", a transfer's
// ".download-a1B2c3.part"), so a data folder reached under another spelling finds its
// own files.
//
// Each entry says which process noted it (ProcessIdentity): another process of the
// program that still runs (a second start, the command-line driver) keeps its
// entries, and never counts them as left over; each write keeps the entries the
// other processes wrote meanwhile. A placed file's entry also says which file it is
// (its device, inode, size and time), so a file the person puts under that name later
// is never taken for it. A journal that cannot be read is kept aside as
// "<name>.corrupt-<time>" and a new one begun; one that cannot be written refuses
// every addition, so nothing is placed that it does not name. Any thread.
class DownloadJournal final {
public:
    // A journal of a few names; a larger file is not read.
    static constexpr qint64 MaxBytes = 256 * 1024;

    // `path`: the journal's file; `downloadsFolder`: the folder its entries lie in;
    // `madeAt`: the time (on the program's clock) an unreadable journal found by a
    // first use other than open() is kept aside under.
    DownloadJournal(QString path, QString downloadsFolder, QDateTime madeAt);

    QString path() const { return m_path; }

    // Reads the file an earlier run left, once; one that cannot be used is kept aside,
    // its name with `now`. Done by the first use otherwise.
    void open(const QDateTime& now);

    // Notes these files (paths inside the downloads folder) as being placed. False
    // when the journal could not be written: then the files should not be placed.
    bool add(const QStringList& paths);
    // Notes `target` as the place the file now at `source` is moved to (the same file
    // then: renaming keeps what identifies it).
    bool addPlacing(const QString& target, const QString& source);
    // The files are named by a saved record, or gone: they leave the journal.
    void remove(const QStringList& paths);

    // The files an earlier run (a process that runs no more) left listed, as paths in
    // the downloads folder; read once.
    QStringList leftovers();
    // Whether this run placed the file and its record is not saved yet.
    bool isInFlight(const QString& path);
    // Whether the journal names the file, as this run's or an earlier run's.
    bool lists(const QString& path);
    // Whether what stands at `path` is still the file the journal noted there: true
    // for an entry that does not say which file (a transfer's partial file, or one an
    // older version of the program noted).
    bool stillNotes(const QString& path);
    // The leftovers were dealt with: only the entries of running processes stay.
    void dropLeftovers();

    // Whether `name` is the name of a transfer's partial file.
    static bool isPartialFileName(const QString& name);
    // What identifies the file at `path` (device, inode, size, modification time);
    // empty when it is no regular file.
    static QString fileIdentity(const QString& path);

private:
    struct Entry {
        QString name;  // inside the downloads folder
        QString owner; // the process that noted it; empty in an older journal
        QString file;  // fileIdentity() of a placed file, else empty
        bool operator==(const Entry& other) const
        {
            return name == other.name && owner == other.owner && file == other.file;
        }
    };

    void loadLocked(const QDateTime& now);
    // The entries in the file now: `ok` false when it cannot be read.
    QList<Entry> readEntries(bool* ok) const;
    bool writeLocked();
    bool addLocked(const QList<Entry>& entries);
    // The entry for a path inside the downloads folder; empty for any other path.
    QString entryFor(const QString& path) const;

    QString m_path;
    QString m_downloadsFolder;
    QString m_owner;
    QMutex m_mutex;
    QDateTime m_madeAt;
    bool m_loaded = false;
    bool m_unusable = false; // cannot be read nor kept aside: nothing is added
    QList<Entry> m_earlier;  // entries of processes that run no more, as read
    QList<Entry> m_settled;  // of those, the ones dealt with
    QList<Entry> m_current;  // entries of this run
};

} // namespace muralis
