#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>

#include "platform/FileProblem.h"

#include <functional>
#include <optional>

namespace muralis {

class Scheduler;

// Dates in the library files are seconds, with fraction, since 2001-01-01 00:00:00 UTC.
double toReferenceSeconds(const QDateTime& date);
QDateTime fromReferenceSeconds(double seconds);

// One of the library's JSON files: an array of records, read whole and written whole.
// Reading never loses what it cannot understand: a file that cannot be read (also one
// that is not a regular file, or larger than MaxBytes) is kept
// aside as "<name>.corrupt-<time>", and so is a copy of a file with damaged records,
// before anything is written over it. Writes go to a worker, one at a time and in the
// order they were asked for, and replace the file atomically.
class LibraryFile final : public QObject {
    Q_OBJECT
public:
    struct ReadResult {
        int skipped = 0;         // records that could not be decoded
        bool writable = true;    // false: unreadable and could not be kept aside
        bool unreadable = false; // nothing in the file could be used
    };
    // Takes one element of the array; false when it cannot be decoded.
    using Accept = std::function<bool(const QJsonValue& element)>;
    using Encode = std::function<QByteArray()>;
    // Nothing when the write succeeded, else why it failed.
    using Done = std::function<void(const std::optional<FileProblem>& problem)>;

    // The largest file read: thousands of records take a few megabytes.
    static constexpr qint64 MaxBytes = 64 * 1024 * 1024;

    LibraryFile(QString path, Scheduler& scheduler, QObject* parent = nullptr);

    QString path() const { return m_path; }

    // Reads the file on the calling thread (meant for a worker): each element of the
    // array goes to `accept`, in the file's order. `now` names a file kept aside.
    static ReadResult read(const QString& path, const Accept& accept, const QDateTime& now);

    // Set from the result of read(): a file that could be neither read nor kept aside
    // is never overwritten.
    void setWritable(bool writable) { m_writable = writable; }

    // Replaces the file's contents with what `encode` gives; `encode` runs on a worker.
    // Writes asked for while one runs are merged into one write of the newest content;
    // every `done` is called on the main thread after the write that carried it.
    void write(Encode encode, Done done = {});

    // Writes the bytes now, atomically, keeping the old file when any step fails;
    // why it failed (with a log line), or nothing.
    static std::optional<FileProblem> writeNow(const QString& path, const QByteArray& bytes);

    static QByteArray encodeArray(const QJsonArray& array);

    // Where a file that cannot be read is kept: "<path>.corrupt-<time>", with a number
    // added when that name is taken.
    static QString asideName(const QString& path, const QDateTime& now);

private:
    void startNext();

    QString m_path;
    Scheduler& m_scheduler;
    bool m_writable = true;
    bool m_busy = false;
    Encode m_pending;
    QList<Done> m_pendingDone;
};

} // namespace muralis
