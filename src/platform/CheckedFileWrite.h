#pragma once

#include "platform/FileProblem.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QFileDevice;

namespace muralis {

// The one way this program replaces a file's contents: every byte is written and
// flushed, each step checked, and only then is the new file put in place of the old
// one. A write that fails at any step is cancelled and the old file stays as it was
// (a buffered save file does not always report a failed flush when it commits).
class CheckedFileWrite final {
public:
    // Replaces the file at `path` with `bytes`, atomically; the folder is made when
    // missing. Nothing on success, else why it failed. Any thread.
    static std::optional<FileProblem> replace(const QString& path, const QByteArray& bytes);

    // Writes all of `bytes` to an open device and flushes them to the system; the
    // first failure, if any. `folder` is where the device writes.
    static std::optional<FileProblem> writeAll(QFileDevice& device, const QByteArray& bytes, const QString& folder);
};

} // namespace muralis
