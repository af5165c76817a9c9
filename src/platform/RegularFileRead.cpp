/*
 * Reads a whole file into memory only when it is a regular file within a byte limit. Its type and
 * size are checked with stat before opening and again with fstat on the opened descriptor. A read
 * loop grows its buffer up to one byte past the limit. Any failure becomes a status, with the
 * system's error text where there is one. describe turns each status into words for log lines.
 */
#include "platform/RegularFileRead.h"

#include "base/FileNames.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace muralis {

namespace {
QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A result without bytes; `error` is empty unless a text is given.
RegularFileRead answer(RegularFileRead::Status status, QString error = {})
{
    RegularFileRead result;
    result.status = status;
    result.error = std::move(error);
    return result;
}
} // namespace

RegularFileRead RegularFileRead::of(const QString& path, qint64 maxBytes)
{
    const QByteArray name = FileNames::encodeName(path);
    struct stat before {};
    // stat follows links: a dangling link gives ENOENT and so counts as missing.
    if (::stat(name.constData(), &before) != 0) {
        const int error = errno;
        return error == ENOENT ? answer(Status::missing) : answer(Status::failed, systemText(error));
    }
    // Opening a FIFO waits for a writer and reading a device never ends: neither is opened.
    if (!S_ISREG(before.st_mode))
        return answer(Status::notRegular);
    if (before.st_size > maxBytes)
        return answer(Status::tooLarge);
    // Something may have taken the file's place since: the open does not wait on it,
    // and what was opened is looked at again.
    const int file = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // ENOENT here means the file went away between stat and open.
    if (file < 0) {
        const int error = errno;
        return error == ENOENT ? answer(Status::missing) : answer(Status::failed, systemText(error));
    }
    RegularFileRead result;
    struct stat opened {};
    // fstat looks at what was actually opened, not at whatever stands at the path now.
    if (::fstat(file, &opened) != 0) {
        result = answer(Status::failed, systemText(errno));
    } else if (!S_ISREG(opened.st_mode)) {
        result = answer(Status::notRegular);
    } else if (opened.st_size > maxBytes) {
        result = answer(Status::tooLarge);
    } else {
        // One byte more than the limit tells a file that grew while it was read.
        result.status = Status::read;
        // Example: with st_size 100 and maxBytes 1000, the buffer is 101 bytes. A read of 100
        // followed by a read of 0 ends the loop, and the buffer is cut to 100.
        result.bytes.resize(qsizetype(std::min<qint64>(opened.st_size, maxBytes) + 1));
        qsizetype filled = 0;
        while (true) {
            if (filled == result.bytes.size()) {
                if (filled > maxBytes)
                    break;
                // Doubles plus one, capped at maxBytes + 1. Example with a limit of 1000: 101,
                // 203, 407, 815, 1001. Filling 1001 bytes then ends the loop as too large.
                result.bytes.resize(qsizetype(std::min<qint64>(qint64(filled) * 2 + 1, maxBytes + 1)));
            }
            const ssize_t got = ::read(file, result.bytes.data() + filled, size_t(result.bytes.size() - filled));
            // A read broken by a signal is tried again.
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                result = answer(Status::failed, systemText(errno));
                break;
            }
            if (got == 0)
                break;
            filled += got;
        }
        // A read error has already replaced the result, and with it the status.
        if (result.status == Status::read) {
            if (filled > maxBytes)
                result = answer(Status::tooLarge);
            else
                result.bytes.truncate(filled);
        }
    }
    ::close(file);
    return result;
}

// maxBytes is used only in the tooLarge text; `error` is used only for failed.
QString RegularFileRead::describe(qint64 maxBytes) const
{
    switch (status) {
    case Status::read:
        return QStringLiteral("read");
    case Status::missing:
        return QStringLiteral("missing");
    case Status::notRegular:
        return QStringLiteral("not a regular file");
    case Status::tooLarge:
        return QStringLiteral("larger than %1 bytes").arg(maxBytes);
    case Status::failed:
        return QStringLiteral("unreadable (%1)").arg(error);
    }
    // Reached only for a value outside the listed statuses.
    return {};
}

} // namespace muralis
