#include "catalog/LocalWallpaperImport.h"

#include "base/LogCategories.h"
#include "base/QuotedFileName.h"
#include "catalog/DownloadedMedia.h"
#include "catalog/LocalWallpaperKinds.h"
#include "core/FileProblemText.h"
#include "core/LocalizationManager.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>

#include <memory>

namespace muralis::LocalWallpaperImport {

namespace {

constexpr qint64 kChunkSize = 1 << 20;
// Enough for the box type and brand of a HEIF picture.
constexpr qint64 kHeadBytes = 12;

// A HEIF picture (what HEIC files hold), which Qt has no reader for: an ISO base
// media file whose brand names a picture.
bool startsAsHeifPicture(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(kHeadBytes);
    if (head.size() < kHeadBytes || head.mid(4, 4) != "ftyp")
        return false;
    static const QSet<QByteArray> brands{"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"};
    return brands.contains(head.mid(8, 4));
}

// Whether the file at `path` is the media its kind says, as a finished download is checked.
bool isMedia(const QString& path, LocalWallpaperKinds::Kind kind, MediaProbe& probe)
{
    if (kind == LocalWallpaperKinds::Kind::video)
        return DownloadedMedia::isVideo(path, probe);
    return DownloadedMedia::isImage(path) || startsAsHeifPicture(path);
}

bool sameBytes(const QString& a, const QString& b)
{
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly) || first.size() != second.size())
        return false;
    for (;;) {
        const QByteArray chunk = first.read(kChunkSize);
        if (chunk != second.read(kChunkSize))
            return false;
        if (chunk.isEmpty())
            return first.error() == QFileDevice::NoError && second.error() == QFileDevice::NoError;
    }
}

// Copies `source` whole to a new temporary file in `folder`.
std::optional<QString> copyToTemporary(const QString& source, const QString& folder, QTemporaryFile& output)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        return input.errorString();
    output.setFileTemplate(QDir(folder).filePath(QStringLiteral(".muralis-import-XXXXXX")));
    if (!output.open())
        return fileProblemText(FileProblem::of(output, folder));
    QByteArray chunk;
    for (;;) {
        chunk = input.read(kChunkSize);
        if (chunk.isEmpty())
            break; // the end, or a read error (checked below)
        if (output.write(chunk) != chunk.size())
            return fileProblemText(FileProblem::of(output, folder));
    }
    if (input.error() != QFileDevice::NoError)
        return input.errorString();
    if (!output.flush())
        return fileProblemText(FileProblem::of(output, folder));
    output.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                          | QFileDevice::ReadOther);
    output.close(); // it keeps its name, and goes with the object unless it is moved
    return std::nullopt;
}

} // namespace

QString numberedName(const QString& fileName, int number)
{
    if (number <= 1)
        return fileName;
    const QFileInfo name(fileName);
    const QString numbered = name.completeBaseName() + QStringLiteral(" (") + QString::number(number) + u')';
    return name.suffix().isEmpty() ? numbered : numbered + u'.' + name.suffix();
}

Report importFiles(const QList<QUrl>& urls, const QString& folder, MediaProbe& probe)
{
    Report report;
    QSet<QString> seen;
    const auto fail = [&report](const QString& name, const QString& reason) {
        qCWarning(lcLibrary).noquote() << QStringLiteral("Cannot import ") + quotedFileName(name) + QStringLiteral(": ")
                + reason;
        report.failed.append(labelledValue(isolatedValue(name), reason));
    };
    if (folder.isEmpty()) {
        for (const QUrl& url : urls)
            fail(url.fileName(), L(QStringLiteral("no_local_folder_set")));
        return report;
    }
    QDir().mkpath(folder);
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) {
            fail(url.fileName().isEmpty() ? url.toDisplayString() : url.fileName(),
                 L(QStringLiteral("not_a_local_file")));
            continue;
        }
        const QString source = url.toLocalFile();
        const QFileInfo sourceInfo(source);
        const QString name = sourceInfo.fileName();
        if (!sourceInfo.isFile()) {
            fail(name, L(QStringLiteral("not_a_regular_file")));
            continue;
        }
        // A permission problem is said as one, not as a file that is no picture.
        if (!sourceInfo.isReadable()) {
            fail(name, L(QStringLiteral("file_not_readable")));
            continue;
        }
        const std::optional<LocalWallpaperKinds::Kind> kind = LocalWallpaperKinds::localPage().kindOf(name);
        if (!kind) {
            fail(name, L(QStringLiteral("unsupported_file_format")));
            continue;
        }
        const QString canonicalSource = sourceInfo.canonicalFilePath();
        if (seen.contains(canonicalSource))
            continue;
        seen.insert(canonicalSource);
        if (!isMedia(source, *kind, probe)) {
            fail(name, L(QStringLiteral("import_not_media")));
            continue;
        }

        // The first name that holds these bytes already, or that is free. The copy
        // is made once, when a free name is found; should another file take that
        // name meanwhile, the next one is tried.
        std::unique_ptr<QTemporaryFile> copy;
        for (int number = 1;; ++number) {
            const QString destination = QDir(folder).filePath(numberedName(name, number));
            const QFileInfo destinationInfo(destination);
            if (destinationInfo.exists() || destinationInfo.isSymLink()) {
                if (destinationInfo.canonicalFilePath() == canonicalSource
                    || (destinationInfo.isFile() && sameBytes(source, destination))) {
                    report.unchanged.append(destination);
                    break;
                }
                continue;
            }
            if (!copy) {
                copy = std::make_unique<QTemporaryFile>();
                if (const std::optional<QString> error = copyToTemporary(source, folder, *copy)) {
                    fail(name, *error);
                    break;
                }
            }
            // Takes the name only while it is free: nothing is ever replaced.
            QFile whole(copy->fileName());
            if (whole.rename(destination)) {
                copy->setAutoRemove(false);
                report.copied.append(destination);
                if (number > 1)
                    report.renamed.append(destination);
                break;
            }
            if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink())
                continue;
            fail(name, whole.errorString());
            break;
        }
    }
    return report;
}

} // namespace muralis::LocalWallpaperImport
