#pragma once

#include <QString>

namespace muralis {

// The state of a downloaded item's file on disk, as its preview sheet checks it
// before it loads anything.
enum class DownloadedFileStatus {
    ready,      // a readable file with content: load it
    missing,    // nothing at the path
    unreadable, // not readable, not a regular file, or its size cannot be read
    empty,      // zero bytes
};

namespace DownloadedFileStatuses {

// Checks the file at `path` (a file-system path, taken as it stands: spaces, "#",
// "?" and "%" are ordinary characters). Reads the disk: call it on a worker.
DownloadedFileStatus check(const QString& path);
// The key of the message the sheet shows for a status that stops loading; empty for ready.
QString messageKey(DownloadedFileStatus status);
// Whether the sheet offers delete and download again for that status.
bool offersActions(DownloadedFileStatus status);

} // namespace DownloadedFileStatuses

} // namespace muralis
