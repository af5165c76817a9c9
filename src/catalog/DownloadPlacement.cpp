#include "catalog/DownloadPlacement.h"

#include "base/LogCategories.h"
#include "base/QuotedFileName.h"
#include "catalog/DownloadJournal.h"
#include "catalog/LocalWallpaperImport.h"
#include "core/FileProblemText.h"
#include "core/LocalizationManager.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace muralis::DownloadPlacement {

namespace {

enum class Place {
    free,  // nothing stands there
    own,   // a file the program placed: a record or the journal names it
    taken, // anything else: the person's
};

Place placeAt(const QString& path, const QSet<QString>& recorded, DownloadJournal& journal)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return Place::free;
    // The journal's entry counts only while the file is still the one it noted.
    if (info.isFile() && !info.isSymLink() && (recorded.contains(info.canonicalFilePath()) || journal.stillNotes(path)))
        return Place::own;
    return Place::taken;
}

// Moves `from` to `to` only while nothing stands there: 0, or why not (EEXIST when
// something does).
int moveWithoutReplacing(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // A file system that cannot: a second name, which fails where one stands, then the first goes.
    if (::link(source.constData(), target.constData()) != 0)
        return errno;
    ::unlink(source.constData());
    return 0;
}

} // namespace

QSet<QString> canonicalPaths(const QStringList& paths)
{
    QSet<QString> canonical;
    for (const QString& path : paths) {
        const QString resolved = path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
        if (!resolved.isEmpty())
            canonical.insert(resolved);
    }
    return canonical;
}

Result place(const QString& temporaryPath, const QString& wantedPath, const QSet<QString>& recorded,
             DownloadJournal& journal)
{
    Result result;
    const QFileInfo wanted(wantedPath);
    const QDir folder = wanted.dir();
    for (int number = 1; number <= MaxNumberedNames && !result.error; ++number) {
        const QString candidate = folder.filePath(LocalWallpaperImport::numberedName(wanted.fileName(), number));
        const Place place = placeAt(candidate, recorded, journal);
        if (place == Place::taken) {
            if (number == 1)
                qCWarning(lcLibrary).noquote() << quotedFileName(wanted.fileName())
                                               << "is a file no record names; the download takes another name";
            continue;
        }
        // Noted before it is placed: a program stopped before the record is saved
        // leaves a file that the next start knows it may remove.
        if (!journal.addPlacing(candidate, temporaryPath)) {
            result.notNoted = true;
            result.error = L(QStringLiteral("download_journal_failed"));
            break;
        }
        if (place == Place::own) {
            // The program's own file: replaced in one step, now that the new one is whole.
            std::error_code error;
            std::filesystem::rename(QFile::encodeName(temporaryPath).toStdString(),
                                    QFile::encodeName(candidate).toStdString(), error);
            if (!error) {
                result.path = candidate;
                return result;
            }
            result.error = fileProblemText(FileProblem::fromErrno(error.value()));
        } else {
            // Takes the name only while it is free: a file that came meanwhile stays.
            const int error = moveWithoutReplacing(temporaryPath, candidate);
            if (error == 0) {
                result.path = candidate;
                return result;
            }
            if (error != EEXIST)
                result.error = fileProblemText(FileProblem::fromErrno(error));
        }
        journal.remove({candidate});
    }
    if (!result.error)
        result.error = L(QStringLiteral("download_failed"));
    qCWarning(lcLibrary).noquote() << "Could not place" << quotedFileName(wanted.fileName()) << ":" << *result.error;
    QFile::remove(temporaryPath);
    return result;
}

} // namespace muralis::DownloadPlacement
