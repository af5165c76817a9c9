#include "platform/FileProblem.h"

#include <QFileDevice>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>

namespace muralis {

namespace {
// A write that fails with less than this free is taken for a full disk: a partial
// write that ran out of room leaves Qt without a reason ("Unknown error").
constexpr qint64 kNearlyFullBytes = 64 * 1024;

QString systemWords(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isNoSpaceErrno(int error)
{
    return error == ENOSPC || error == EDQUOT;
}
} // namespace

FileProblem FileProblem::fromErrno(int error)
{
    return FileProblem(isNoSpaceErrno(error) ? Kind::noSpace : Kind::other, systemWords(error));
}

FileProblem FileProblem::of(const QFileDevice& file, const QString& folder)
{
    const QString text = file.errorString();
    // Qt words a failed write with the system's text, and files ENOSPC as a resource error.
    if (file.error() == QFileDevice::ResourceError || text == systemWords(ENOSPC) || text == systemWords(EDQUOT))
        return FileProblem(Kind::noSpace, systemWords(ENOSPC));
    const bool writing = file.error() == QFileDevice::WriteError || file.error() == QFileDevice::UnspecifiedError
        || file.error() == QFileDevice::CopyError || file.error() == QFileDevice::NoError;
    if (writing && !folder.isEmpty()) {
        const QStorageInfo storage(folder);
        if (storage.isValid() && storage.isReady() && !storage.isReadOnly()
            && storage.bytesAvailable() < kNearlyFullBytes)
            return FileProblem(Kind::noSpace, systemWords(ENOSPC));
    }
    return FileProblem(Kind::other, text);
}

} // namespace muralis
