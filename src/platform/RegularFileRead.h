#pragma once

#include <QByteArray>
#include <QString>

namespace muralis {

// Reads one of the program's own small files (preferences, library lists, journals)
// whole, without ever blocking on it or filling memory with it: only a regular file
// (a link to one counts) is opened, without waiting on it, its size is checked before
// and after opening, and no more than `maxBytes` are ever read. A FIFO, a device, a
// folder or a file that grew past the limit is answered, never read. Any thread.
struct RegularFileRead {
    enum class Status {
        read,       // `bytes` holds the whole file
        missing,    // nothing stands at the path (a dangling link included)
        notRegular, // a FIFO, a device, a socket or a folder stands there
        tooLarge,   // larger than the limit
        failed,     // it could not be opened or read; `error` says why
    };
    Status status = Status::missing;
    QByteArray bytes;
    QString error; // the system's words, for log lines

    static RegularFileRead of(const QString& path, qint64 maxBytes);

    bool isRead() const { return status == Status::read; }
    // What was found, for log lines ("not a regular file", "larger than 1048576 bytes", ...).
    QString describe(qint64 maxBytes) const;
};

} // namespace muralis
