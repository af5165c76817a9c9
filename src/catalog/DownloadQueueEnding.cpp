// The end of a download: the message of a failure, the check of the finished file,
// placing it with its thumbnail, and handing its record to the library.
#include "catalog/DownloadQueue.h"

#include "base/LogCategories.h"
#include "base/QuotedFileName.h"
#include "catalog/AnswerLimits.h"
#include "catalog/CatalogueRenditions.h"
#include "catalog/DownloadJournal.h"
#include "catalog/DownloadPlacement.h"
#include "catalog/DownloadedMedia.h"
#include "catalog/LibraryStore.h"
#include "core/FileProblemText.h"
#include "core/LocalizationManager.h"
#include "platform/Places.h"
#include "platform/Scheduler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryFile>

namespace muralis {

namespace {
// Answers that have a text of their own.
constexpr int kStatusUnauthorized = 401;
constexpr int kStatusForbidden = 403;
constexpr int kStatusTooManyRequests = 429;
// Both ends are inclusive in refusalMessage: 500 and 599 each count as a server failure, while 600
// does not.
constexpr int kFirstServerErrorStatus = 500;
constexpr int kLastServerErrorStatus = 599;
} // namespace

// Gives a localized text only for 401, 403, 429 or 500 to 599; any other status, 404 among them,
// yields nullopt so the caller falls back on its own wording. For example, 503 picks
// download_server_failed with its {status} filled in as HTTP 503.
std::optional<QString> DownloadQueue::refusalMessage(int status)
{
    // Looks up the key, then replaces every {status} in the localized text with HTTP and the
    // number, passed through isolatedValue, so 429 becomes HTTP 429.
    const auto withStatus = [status](const char* key) {
        return L(QLatin1String(key))
            .replace(QStringLiteral("{status}"), isolatedValue(QStringLiteral("HTTP ") + QString::number(status)));
    };
    if (status == kStatusUnauthorized || status == kStatusForbidden)
        return withStatus("download_not_allowed");
    if (status == kStatusTooManyRequests)
        return withStatus("download_too_many_requests");
    if (status >= kFirstServerErrorStatus && status <= kLastServerErrorStatus)
        return withStatus("download_server_failed");
    return std::nullopt;
}

// Maps the transfer's failure to the text a person sees. isVideo changes only the too-large
// wording, and httpStatus, maxBytes and detail are read only by the cases that need them.
QString DownloadQueue::downloadErrorMessage(const DownloadTransfer::Outcome& outcome, bool isVideo)
{
    switch (outcome.failure) {
    case DownloadTransfer::Failure::TooLarge: {
        // maxBytes is the limit the transfer enforced, not how much arrived, so the text names the
        // ceiling.
        const QString size = isolatedValue(localizedDataSize(outcome.maxBytes));
        const QString why
            = L(isVideo ? QStringLiteral("download_video_too_large") : QStringLiteral("download_photo_too_large"))
                  .replace(QStringLiteral("{size}"), size);
        return labelledValue(L(QStringLiteral("download_failed")), why);
    }
    case DownloadTransfer::Failure::Compressed:
        return L(QStringLiteral("download_compressed_answer"));
    case DownloadTransfer::Failure::TooManyRedirects:
        return L(QStringLiteral("download_too_many_redirects"));
    case DownloadTransfer::Failure::RedirectRefused:
        return L(QStringLiteral("download_redirect_refused"));
    case DownloadTransfer::Failure::NotFound:
        return L(QStringLiteral("download_resource_not_found"));
    case DownloadTransfer::Failure::NoConnection:
        return L(QStringLiteral("download_no_internet"));
    case DownloadTransfer::Failure::Timeout:
        return L(QStringLiteral("download_timeout"));
    case DownloadTransfer::Failure::TooSlow:
        return L(QStringLiteral("download_too_slow"));
    case DownloadTransfer::Failure::Cancelled:
        return L(QStringLiteral("download_cancelled"));
    case DownloadTransfer::Failure::NotNoted:
        return L(QStringLiteral("download_journal_failed"));
    case DownloadTransfer::Failure::TransferStatus:
        // A 401, 403, 429 or 5xx gets its own sentence; any other status, say 418, ends as
        // download_failed labelled with HTTP 418.
        if (const std::optional<QString> refusal = refusalMessage(outcome.httpStatus))
            return *refusal;
        return labelledValue(L(QStringLiteral("download_failed")),
                             QStringLiteral("HTTP ") + QString::number(outcome.httpStatus));
    // Every failure not named above, Other among them, shows the outcome's detail as the labelled
    // value.
    default:
        return labelledValue(L(QStringLiteral("download_failed")), outcome.detail);
    }
}

void DownloadQueue::reportResourceUnavailable(const TaskRecord& record)
{
    // The state is cleared before the report, so isDownloadingChanged is emitted ahead of
    // downloadFinished.
    clearDownloadState(record.downloadId);
    reportDownloadError(record, L(QStringLiteral("download_resource_unavailable")));
}

void DownloadQueue::reportResourceMissing(const TaskRecord& record, int statusCode)
{
    // A refusal keeps its own text; anything else reads as not found with the status in brackets,
    // so 404 gives the not-found text followed by (HTTP 404). value_or builds that fallback text
    // even when a refusal is used.
    const QString message
        = refusalMessage(statusCode)
              .value_or(L(QStringLiteral("download_resource_not_found")) + QStringLiteral(" (")
                        + isolatedValue(QStringLiteral("HTTP ") + QString::number(statusCode)) + QLatin1Char(')'));
    clearDownloadState(record.downloadId);
    reportDownloadError(record, message);
}

void DownloadQueue::reportDownloadError(const TaskRecord& record, const QString& message)
{
    // Reports a failure with showsError set. It leaves m_downloading alone, so each caller clears
    // the state first.
    postDownloadCompleted(record.wallpaper, record.downloadId, record.resolution, false, message, true);
}

void DownloadQueue::clearDownloadState(const QString& downloadId)
{
    // Emitted even when the id was not in m_downloading, so a repeated clear still notifies
    // listeners.
    m_downloading.remove(downloadId);
    emit isDownloadingChanged();
}

void DownloadQueue::postDownloadCompleted(const WallpaperItem& item, const QString& downloadId,
                                          const QString& resolution, bool success, const std::optional<QString>& error,
                                          bool showsError, const QString& filePath)
{
    // Each report in this file ends here as one downloadFinished signal carrying the outcome; only
    // the success path passes a file path.
    emit downloadFinished(DownloadOutcome{item, success, downloadId, resolution, error, filePath, showsError});
}

void DownloadQueue::reportProgress(const QString& downloadId, double progress, const DownloadStats& stats)
{
    emit downloadProgressUpdated(DownloadProgress{downloadId, progress, stats});
}

// The finished transfer is checked on a worker: a photo must read as a picture, a
// video hold one (a web page or an empty answer is never kept). Once the library's
// list is read (it tells which files are the program's), the file is moved to its
// final name there (replacing an older file of the program's only now that the new
// one is whole, and never a file it did not make), a photo gets its thumbnail too,
// and the record follows on the main thread.
void DownloadQueue::handleDownloadFinished(const TaskRecord& record, const QString& temporaryPath)
{
    // The callback may run later, once the library's list is loaded. The QPointer lets it notice a
    // queue destroyed in the meantime; the finished transfer's file is then removed rather than
    // left behind.
    m_library.whenDownloadsLoaded([self = QPointer<DownloadQueue>(this), record, temporaryPath] {
        if (self)
            self->placeFinishedDownload(record, temporaryPath);
        else
            QFile::remove(temporaryPath);
    });
}

void DownloadQueue::placeFinishedDownload(const TaskRecord& record, const QString& temporaryPath)
{
    // Paths are worked out here on the main thread, where the library is read; the worker only
    // gets copies.
    const QString fileName = LibraryStore::fileNameFor(record.wallpaper, record.resolution);
    const QString finalPath = Places::child(m_library.downloadsFolderPath(), fileName);
    // Only photos get a thumbnail path, named from the wallpaper id: an id of abc gives
    // thumb_abc.jpg in the thumbnails folder.
    std::optional<QString> thumbnailPath;
    if (!record.wallpaper.isVideo)
        thumbnailPath = Places::child(m_library.thumbnailsFolderPath(),
                                      QStringLiteral("thumb_") + record.wallpaper.id + QStringLiteral(".jpg"));
    // The worker reaches the probe through this pointer and the journal through a shared pointer.
    // It reads no other member of the queue.
    MediaProbe* probe = &m_probe;
    const bool isVideo = record.wallpaper.isVideo;
    const std::shared_ptr<DownloadJournal> journal = m_library.journal();
    // Read here, inside the whenDownloadsLoaded callback, so the worker decides what it may
    // replace from the loaded list instead of reading the library itself.
    const QStringList recorded = m_library.recordedFiles();
    m_scheduler.runInBackground(
        this,
        [temporaryPath, finalPath, thumbnailPath, probe, isVideo, journal, recorded] {
            // Filled by the check when it can read a size; otherwise it stays invalid.
            QSize pixelSize;
            const DownloadedMedia::Verdict verdict = isVideo
                ? DownloadedMedia::checkVideo(temporaryPath, *probe, &pixelSize)
                : DownloadedMedia::checkImage(temporaryPath, &pixelSize);
            // A verdict other than whole drops the file: it is removed from disk and from the
            // journal, and the result carries only the reason, never a path.
            if (verdict != DownloadedMedia::Verdict::whole) {
                const bool incomplete = verdict == DownloadedMedia::Verdict::incomplete;
                qCWarning(lcLibrary).noquote() << "The download is" << (incomplete ? "an incomplete" : "not a whole")
                                               << (isVideo ? "video" : "picture")
                                               << "and is dropped:" << quotedFileName(QFileInfo(finalPath).fileName());
                QFile::remove(temporaryPath);
                journal->remove({temporaryPath});
                PlacedFile refused;
                // notMedia, incomplete and the pixel size are what the main-thread handler tests
                // first.
                refused.notMedia = verdict == DownloadedMedia::Verdict::notMedia;
                refused.incomplete = incomplete;
                if (verdict == DownloadedMedia::Verdict::tooManyPixels)
                    refused.tooManyPixels = pixelSize;
                return refused;
            }
            // The recorded names become a set of canonical paths, so place() can tell whether a
            // file already at the final name belongs to the program.
            PlacedFile placed = placeDownloadedFile(temporaryPath, finalPath, thumbnailPath, *journal,
                                                    DownloadPlacement::canonicalPaths(recorded));
            // The size from the check overrides whatever placement left in pixelSize, but only
            // when it is valid.
            if (pixelSize.isValid())
                placed.pixelSize = pixelSize;
            return placed;
        },
        [this, record](PlacedFile placed) {
            // Checked in order: a rejected body, then too many pixels, then a journal failure
            // before the general error, since placeDownloadedFile can set both notNoted and error.
            // Only a result with none of these is stored.
            if (placed.notMedia || placed.incomplete)
                reportNotMedia(record, placed.incomplete);
            else if (placed.tooManyPixels)
                reportTooManyPixels(record, *placed.tooManyPixels);
            else if (placed.notNoted)
                reportNotNoted(record);
            else if (placed.error)
                reportSaveFailure(record, *placed.error);
            else
                storeDownloadedItem(record, placed);
        });
}

DownloadQueue::PlacedFile DownloadQueue::placeDownloadedFile(const QString& temporaryPath, const QString& finalPath,
                                                             const std::optional<QString>& thumbnailPath,
                                                             DownloadJournal& journal, const QSet<QString>& recorded)
{
    PlacedFile placed;
    // place() gets the recorded set, so a file already at the final name is replaced only when the
    // library lists it.
    const DownloadPlacement::Result media = DownloadPlacement::place(temporaryPath, finalPath, recorded, journal);
    // The transfer's file is gone either way: moved, or removed.
    journal.remove({temporaryPath});
    if (media.error) {
        qCWarning(lcLibrary).noquote() << "Cannot place the downloaded file:" << *media.error;
        placed.error = media.error;
        // The journal flag travels with the error, so the main thread reports the journal's
        // failure rather than a general save failure.
        placed.notNoted = media.notNoted;
        return placed;
    }
    // The transfer's hidden file was private; the placed file is an ordinary one.
    QFile::setPermissions(
        media.path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    placed.filePath = media.path;
    // Clamped so the stored size is never negative.
    placed.fileSize = std::max<qint64>(0, QFileInfo(media.path).size());
    // A thumbnail that cannot be made leaves thumbnailPath empty, and the download itself still
    // succeeds.
    if (thumbnailPath)
        placed.thumbnailPath = placeThumbnail(media.path, *thumbnailPath, journal, recorded);
    return placed;
}

// Each failure returns nullopt. Before the journal holds the name, the temporary file removes
// itself; after that, the guard below removes it.
std::optional<QString> DownloadQueue::placeThumbnail(const QString& photoPath, const QString& thumbnailPath,
                                                     DownloadJournal& journal, const QSet<QString>& recorded)
{
    // Made beside its place under a hidden name, then placed as the photo is.
    const QString folder = QFileInfo(thumbnailPath).absolutePath();
    // The result of mkpath is not checked; a folder that cannot be made shows up as open() failing
    // below.
    QDir().mkpath(folder);
    // It uses the transfer's partial-file template, so its name matches partialFilePattern like
    // any interrupted transfer's file.
    QTemporaryFile made(QDir(folder).filePath(QString::fromLatin1(DownloadTransfer::PartialFileTemplate)));
    if (!made.open())
        return std::nullopt;
    // Closed at once: only the unique name is needed, and generateThumbnail writes to the file by
    // that name.
    made.close();
    // Noted as a transfer's file is: a program stopped while it is made leaves a file
    // the next start removes.
    const QString partial = made.fileName();
    if (!journal.add({partial}))
        return std::nullopt;
    // Removed before it leaves the journal, unless place() dealt with it (moved away,
    // its name may be anyone's then).
    made.setAutoRemove(false);
    bool moved = false;
    // Runs on every return from here on, so the journal entry is always dropped. The file is
    // removed too, unless place() already took it.
    const auto settle = qScopeGuard([&journal, &moved, partial] {
        if (!moved)
            QFile::remove(partial);
        journal.remove({partial});
    });
    // If the thumbnail cannot be generated, the guard removes the hidden file.
    if (!LibraryStore::generateThumbnail(photoPath, partial))
        return std::nullopt;
    const DownloadPlacement::Result thumbnail = DownloadPlacement::place(partial, thumbnailPath, recorded, journal);
    moved = true; // placed, or removed by place()
    if (thumbnail.error)
        return std::nullopt;
    // The same permissions as the placed photo.
    QFile::setPermissions(thumbnail.path,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                              | QFileDevice::ReadOther);
    return thumbnail.path;
}

void DownloadQueue::storeDownloadedItem(const TaskRecord& record, const PlacedFile& placed)
{
    // Built only for a placed file. The id is new for each record, and the date is the scheduler's
    // clock at storing time.
    DownloadedItem item;
    item.id = newRecordId();
    item.wallpaper = record.wallpaper;
    item.fileName = QFileInfo(placed.filePath).fileName();
    item.filePath = placed.filePath;
    item.thumbnailPath = placed.thumbnailPath;
    item.downloadDate = m_scheduler.now();
    item.resolution = record.resolution;
    item.fileSize = placed.fileSize;
    item.pixelSize = placed.pixelSize;
    // customSize records only whether a size was chosen, not which one.
    item.customSize = record.chosenSize.has_value();

    DownloadStats stats;
    // Both byte counts equal the placed size and the speed is zero, so the final progress report
    // reads as complete.
    stats.bytesDownloaded = placed.fileSize;
    stats.totalBytes = placed.fileSize;
    stats.downloadSpeed = 0.0;
    stats.startTime = record.startTime;
    // Success is announced once the record is on disk too.
    const QStringList placedPaths{placed.filePath, placed.thumbnailPath.value_or(QString())};
    m_library.recordDownload(item, placedPaths,
                             [self = QPointer<DownloadQueue>(this), record,
                              stats](const DownloadedItem& stored, const std::optional<FileProblem>& problem) {
                                 // A queue destroyed in the meantime reports nothing.
                                 if (!self)
                                     return;
                                 if (problem) {
                                     // The record was not written, so the download ends as a
                                     // failure instead of a success.
                                     self->reportRecordNotSaved(record, *problem);
                                     return;
                                 }
                                 // Progress reaches 1.0 first, then the state is cleared, then
                                 // success is posted with the path from the stored record.
                                 self->reportProgress(record.downloadId, 1.0, stats);
                                 self->clearDownloadState(record.downloadId);
                                 self->postDownloadCompleted(record.wallpaper, record.downloadId, record.resolution,
                                                             true, std::nullopt, false, stored.filePath);
                             });
}

// The file was placed but the list that would name it could not be written (the
// library took the record and the file back): the download fails with the reason.
void DownloadQueue::reportRecordNotSaved(const TaskRecord& record, const FileProblem& problem)
{
    clearDownloadState(record.downloadId);
    // The file problem is turned into readable text and put in place of {error}.
    const QString message = L(QStringLiteral("download_record_not_saved"))
                                .replace(QStringLiteral("{error}"), isolatedValue(fileProblemText(problem)));
    reportDownloadError(record, message);
}

void DownloadQueue::reportNotMedia(const TaskRecord& record, bool incomplete)
{
    clearDownloadState(record.downloadId);
    // incomplete picks the incomplete-media text; any other rejected body reads as not media.
    const QString message = labelledValue(
        L(QStringLiteral("download_failed")),
        L(incomplete ? QStringLiteral("download_incomplete_media") : QStringLiteral("download_not_media")));
    qCWarning(lcLibrary).noquote() << "Download" << record.downloadId << "failed:" << message;
    reportDownloadError(record, message);
}

void DownloadQueue::reportTooManyPixels(const TaskRecord& record, QSize size)
{
    clearDownloadState(record.downloadId);
    // The label shows the pixel size the check measured.
    const QString why = L(QStringLiteral("download_too_many_pixels"))
                            .replace(QStringLiteral("{size}"), isolatedValue(CatalogueRenditions::sizeLabel(size)));
    const QString message = labelledValue(L(QStringLiteral("download_failed")), why);
    qCWarning(lcLibrary).noquote() << "Download failed:" << message;
    reportDownloadError(record, message);
}

// Nothing is placed that the journal does not name: the download fails and says so.
void DownloadQueue::reportNotNoted(const TaskRecord& record)
{
    clearDownloadState(record.downloadId);
    // Uses the same key as the transfer's NotNoted failure, so both journal failures read alike.
    const QString message = L(QStringLiteral("download_journal_failed"));
    qCWarning(lcLibrary).noquote() << "Download failed:" << message;
    reportDownloadError(record, message);
}

void DownloadQueue::reportSaveFailure(const TaskRecord& record, const QString& error)
{
    clearDownloadState(record.downloadId);
    // The caller may show this text (a waiting set request does), so it is in the interface language.
    const QString message
        = L(QStringLiteral("save_file_failed")).replace(QStringLiteral("{error}"), isolatedValue(error));
    // Unlike the other failure reports, showsError is false here, although the outcome still
    // carries the localized text.
    postDownloadCompleted(record.wallpaper, record.downloadId, record.resolution, false, message, false);
}

} // namespace muralis
