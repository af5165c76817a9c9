#pragma once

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
// "Thumbnails/thumb_photo_1.jpg"), so a data folder reached under another spelling
// finds its own files. Any thread.
class DownloadJournal final {
public:
    // A journal of a few names; a larger file is not read.
    static constexpr qint64 MaxBytes = 256 * 1024;

    // `path`: the journal's file; `downloadsFolder`: the folder its entries lie in.
    DownloadJournal(QString path, QString downloadsFolder);

    QString path() const { return m_path; }

    // Notes these files (paths inside the downloads folder) as being placed. False
    // when the journal could not be written: then the files should not be placed.
    bool add(const QStringList& paths);
    // The files are named by a saved record, or gone: they leave the journal.
    void remove(const QStringList& paths);

    // The files an earlier run left listed, as paths in the downloads folder; read once.
    QStringList leftovers();
    // Whether this run placed the file and its record is not saved yet.
    bool isInFlight(const QString& path);
    // The leftovers were dealt with: only this run's entries stay in the file.
    void dropLeftovers();

private:
    void loadLocked();
    bool writeLocked();
    // The entry for a path inside the downloads folder; empty for any other path.
    QString entryFor(const QString& path) const;

    QString m_path;
    QString m_downloadsFolder;
    QMutex m_mutex;
    bool m_loaded = false;
    QSet<QString> m_earlier; // entries of an earlier run
    QSet<QString> m_current; // entries of this run
};

} // namespace muralis
