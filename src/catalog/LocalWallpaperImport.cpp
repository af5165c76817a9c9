#include "catalog/LocalWallpaperImport.h"

#include "catalog/LocalWallpaperKinds.h"
#include "core/FileProblemText.h"
#include "core/LocalizationManager.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>

namespace muralis::LocalWallpaperImport {

namespace {

constexpr qint64 kChunkSize = 1 << 20;

// Copies `source` to a temporary file in `folder` and renames it over `destination`.
std::optional<QString> copyInto(const QString& source, const QString& folder, const QString& destination)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        return input.errorString();
    QTemporaryFile output(QDir(folder).filePath(QStringLiteral(".muralis-import-XXXXXX")));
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
    // rename() replaces the destination in one step (a link at that name is
    // replaced itself, its target untouched); the temporary file goes otherwise.
    if (std::rename(QFile::encodeName(output.fileName()).constData(), QFile::encodeName(destination).constData()) != 0)
        return fileProblemText(FileProblem::fromErrno(errno));
    output.setAutoRemove(false);
    return std::nullopt;
}

} // namespace

Report importFiles(const QList<QUrl>& urls, const QString& folder)
{
    Report report;
    QSet<QString> seen;
    const auto fail = [&report](const QString& name, const QString& reason) {
        qInfo().noquote() << QStringLiteral("Upload file failed: ") + name + QStringLiteral(", error: ") + reason;
        report.failed.append(isolatedValue(name) + QStringLiteral(": ") + isolatedValue(reason));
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
        if (!LocalWallpaperKinds::localPage().isAccepted(name)) {
            fail(name, L(QStringLiteral("unsupported_file_format")));
            continue;
        }
        const QString canonicalSource = sourceInfo.canonicalFilePath();
        if (seen.contains(canonicalSource))
            continue;
        seen.insert(canonicalSource);

        const QString destination = QDir(folder).filePath(name);
        const QFileInfo destinationInfo(destination);
        if (destinationInfo.exists() && destinationInfo.canonicalFilePath() == canonicalSource) {
            report.unchanged.append(destination);
            continue;
        }
        if (destinationInfo.isDir() && !destinationInfo.isSymLink()) {
            fail(name, L(QStringLiteral("folder_name_in_the_way")));
            continue;
        }
        if (const std::optional<QString> error = copyInto(source, folder, destination)) {
            fail(name, *error);
            continue;
        }
        report.copied.append(destination);
    }
    return report;
}

} // namespace muralis::LocalWallpaperImport
