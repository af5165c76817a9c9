/*
 * Writes a whole buffer through a QSaveFile so the target is swapped in only after every write and
 * flush has been checked; each failure becomes a FileProblem naming the target's folder.
 */
#include "platform/CheckedFileWrite.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace muralis {

std::optional<FileProblem> CheckedFileWrite::writeAll(QFileDevice& device, const QByteArray& bytes,
                                                      const QString& folder)
{
    if (device.write(bytes) != bytes.size() || !device.flush() || device.error() != QFileDevice::NoError)
        return FileProblem::of(device, folder);
    return std::nullopt;
}

std::optional<FileProblem> CheckedFileWrite::replace(const QString& path, const QByteArray& bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return FileProblem::of(file, folder);
    if (auto problem = writeAll(file, bytes, folder)) {
        // Cancelled so that destroying the save file discards its temporary copy and leaves the
        // old file untouched.
        file.cancelWriting();
        return problem;
    }
    if (!file.commit())
        return FileProblem::of(file, folder);
    return std::nullopt;
}

} // namespace muralis
