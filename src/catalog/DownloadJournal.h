#pragma once

#include <QDateTime>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

namespace muralis {

// The files of finished downloads that are in the library's folders but whose record
// is not saved yet, kept in a small file beside the library's lists. A program that
// stops between placing a download and saving its record leaves such a file behind:
// the next start finds it listed here and, when no record names it, removes it. Only
// files listed here are ever removed that way; a file merely named like a download is
// the person's. Entries are names inside the downloads folder ("photo_1_large.jpg",
// "Thumbnails/thumb_photo_1.jpg", a transfer's ".download-a1B2c3.part"), so a data
// folder reached under another spelling finds its own files. A journal that cannot be
// read is kept aside as "<name>.corrupt-<time>" and a new one begun; one that cannot
// be written refuses every addition, so nothing is placed that it does not name.
// Any thread.
class DownloadJournal final {
public:
    // A journal of a few names; a larger file is not read.
    static constexpr qint64 MaxBytes = 256 * 1024;

    // `path`: the journal's file; `downloadsFolder`: the folder its entries lie in.
    DownloadJournal(QString path, QString downloadsFolder);

    QString path() const { return m_path; }

    // Reads the file an earlier run left, once; one that cannot be used is kept aside,
    // its name with `now`. Done by the first use otherwise.
    void open(const QDateTime& now);

    // Notes these files (paths inside the downloads folder) as being placed. False
    // when the journal could not be written: then the files should not be placed.
    bool add(const QStringList& paths);
    // The files are named by a saved record, or gone: they leave the journal.
    void remove(const QStringList& paths);

    // The files an earlier run left listed, as paths in the downloads folder; read once.
    QStringList leftovers();
    // Whether this run placed the file and its record is not saved yet.
    bool isInFlight(const QString& path);
    // Whether the journal names the file, as this run's or an earlier run's.
    bool lists(const QString& path);
    // The leftovers were dealt with: only this run's entries stay in the file.
    void dropLeftovers();

    // Whether `name` is the name of a transfer's partial file.
    static bool isPartialFileName(const QString& name);

private:
    void loadLocked(const QDateTime& now = QDateTime::currentDateTimeUtc());
    bool writeLocked();
    // The entry for a path inside the downloads folder; empty for any other path.
    QString entryFor(const QString& path) const;

    QString m_path;
    QString m_downloadsFolder;
    QMutex m_mutex;
    bool m_loaded = false;
    bool m_unusable = false; // cannot be read nor kept aside: nothing is added
    QSet<QString> m_earlier; // entries of an earlier run
    QSet<QString> m_current; // entries of this run
};

} // namespace muralis
