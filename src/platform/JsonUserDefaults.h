#pragma once

#include "platform/UserDefaults.h"

#include <QMap>
#include <QMutex>
#include <QThreadPool>

#include <deque>

#include <memory>
#include <optional>

class QObject;

namespace muralis {

// User defaults in one JSON file. Each entry keeps its type beside its value:
// {"AppLanguage": {"type": "text", "value": "fr"}}. Values change in memory at once;
// the changes of one turn of the event loop are written together, in one atomic
// write of the whole file on a writer thread, one write after the other in order.
// Setting a value the store already holds writes nothing. A file that cannot be
// read as preferences (damaged, larger than MaxBytes, unreadable), or anything but a
// regular file in its place (a folder, a FIFO, a device), is never read whole: it is
// kept aside as <name>.corrupt-<time>, and keptAsideAtStart() tells where. Any thread.
class JsonUserDefaults final : public UserDefaults {
public:
    // Preferences are a few kilobytes; a file larger than this is not read.
    static constexpr qint64 MaxBytes = 1024 * 1024;

    explicit JsonUserDefaults(QString path);
    // Writes what is still pending and waits for it.
    ~JsonUserDefaults() override;

    bool contains(const QString& key) const override;
    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    QStringList keys() const override;
    void setSaveFailedHandler(SaveFailed handler) override;
    std::optional<QString> keptAsideAtStart() const override { return m_keptAside; }

    QString path() const { return m_path; }
    // Returns once every change made so far is in the file (or its write failed).
    void flush();
    // How many times the file has been written since this store was made.
    int writeCount() const;

private:
    void load();
    // Moves what stands at the file's path aside, so that saves can write it anew.
    void setAside(const QString& why);
    // Asks for a write at the next turn of the event loop (the lock is held).
    void scheduleSave();
    // Hands the values as they are now to the writer, when a write is due.
    void submitSave();
    // On the writer: the whole file from `values`; after a failed write, the next
    // change tries again.
    void write(const QMap<QString, QVariant>& values);
    // On the writer: takes the oldest content handed over and writes it.
    void writeNext();
    void removeLocked(const QString& key);
    // On the store's thread, after a failed write: the values go back to the file's
    // unless newer changes wait to be written; then the handler is told.
    void writeFailed(const FileProblem& problem);
    // On the store's thread: tells each failed write handed over by the writer.
    void deliverFailures();

    QString m_path;
    std::optional<QString> m_keptAside; // set in the constructor only
    mutable QMutex m_mutex;
    QMap<QString, QVariant> m_values;
    QMap<QString, QVariant> m_onDisk; // what the file holds: read at the start, or last written
    bool m_unsaved = false;           // the last write failed
    bool m_saveScheduled = false;     // changes wait for the next turn
    int m_writes = 0;
    SaveFailed m_saveFailed;
    std::deque<QMap<QString, QVariant>> m_pendingWrites; // handed to the writer, in order
    std::deque<FileProblem> m_failures;                  // failed writes not told yet
    QThreadPool m_writer;                                // one thread, so writes keep their order
    std::unique_ptr<QObject> m_turn; // receives the next-turn call on the thread that made the store
};

} // namespace muralis
