// The download side of DataManager: starting a download, its progress, its end, and
// placing the finished file with its thumbnail and record.
#include "catalog/DataManager.h"

#include "catalog/AnswerLimits.h"
#include "catalog/DownloadAddress.h"
#include "catalog/DownloadJournal.h"
#include "catalog/DownloadedMedia.h"
#include "catalog/UrlPolicy.h"
#include "core/FileProblemText.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "platform/LogCategories.h"
#include "platform/PictureLimits.h"
#include "platform/Places.h"
#include "platform/QuotedFileName.h"
#include "platform/Scheduler.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>

#include <filesystem>
#include <system_error>

namespace muralis {

namespace {
// Prefix for this file's log lines.
constexpr auto kLogPrefix = "[DataManager]";
// Text put before the reason when placing a finished file fails.
const QString kSaveFailed = QStringLiteral("保存文件失败: ");
// Progress is published whenever it rises by this much (and at the start and end),
// so a fast transfer does not flood the notices with thousands of reports.
constexpr double kProgressStep = 0.001;
// Without a known size, progress is published every this many bytes.
constexpr qint64 kUnsizedStepBytes = 256 * 1024;
// Answers that have a text of their own.
constexpr int kStatusUnauthorized = 401;
constexpr int kStatusForbidden = 403;
constexpr int kStatusTooManyRequests = 429;
constexpr int kFirstServerErrorStatus = 500;
constexpr int kLastServerErrorStatus = 599;
} // namespace

// Keeps a kept file that still matches. A photo can be asked for at pixelSize, which is fetched
// instead of the resolution key's own size.
void DataManager::downloadWallpaper(const WallpaperItem& item, const QString& resolution,
                                    std::optional<QSize> pixelSize)
{
    beginDownload(item, resolution, PresentFile::keep, pixelSize);
}

// Always fetches again, even when a kept file matches. The old file is replaced only after the new
// one is checked and placed.
void DataManager::redownloadWallpaper(const WallpaperItem& item, const QString& resolution)
{
    beginDownload(item, resolution, PresentFile::replace);
}

void DataManager::beginDownload(const WallpaperItem& item, const QString& resolution, PresentFile present,
                                std::optional<QSize> pixelSize)
{
    // The id is made before the check so that even a refused request posts a completion under the
    // id its caller expects.
    const QString downloadId = downloadIdFor(item, resolution);
    // A refused request gets an error notice and a failed completion. The completion is posted
    // through the scheduler, not emitted from inside this call.
    if (!DownloadAddress::isCatalogueId(item.id) || !DownloadAddress::isResolutionKey(resolution)) {
        // The id and the key become a file name: nothing else is accepted.
        qWarning().noquote() << kLogPrefix << "Refusing to download" << item.id << "at" << resolution;
        const QString message = L(QStringLiteral("download_failed"));
        m_notices.showError(message);
        m_scheduler.runOnMain(this, [this, item, downloadId, resolution, message] {
            postDownloadCompleted(item, downloadId, resolution, false, message);
        });
        return;
    }
    // A download already running under this id is not started twice. No completion is posted for
    // the second request; the running one's completion serves both.
    if (m_isDownloading.value(downloadId))
        return;
    // Only a record with the same item and the same key counts. The loop stops at the first such
    // record, either returning (file kept) or breaking out to download.
    for (const DownloadedItem& record : std::as_const(m_downloadedItems)) {
        if (record.originalId != item.id || record.resolution != resolution)
            continue;
        if (present == PresentFile::replace) {
            // The file is replaced only once the new one is whole (handleDownloadFinished).
            qInfo().noquote() << kLogPrefix << "Downloading again:" << downloadId;
            break;
        }
        if (!QFileInfo(record.filePath).isFile()) {
            qInfo().noquote() << "Wallpaper record exists but file is missing, allowing redownload:" << item.alt;
            break;
        }
        // For example, a photo kept at a custom 1920×1080 and now asked for at 2560×1440 fails
        // this test and is fetched again.
        if (keepsRequestedSize(record, item, pixelSize)) {
            qInfo().noquote() << "Wallpaper already exists and file is valid:" << item.alt;
            return;
        }
        // Kept under this key at another size (a size of the user's own): the new one replaces it.
        qInfo().noquote() << kLogPrefix << "Downloading" << downloadId << "at another size than the kept file's";
        break;
    }

    // The state is marked and announced before the transfer starts. Any failure path must
    // therefore reach clearDownloadState, or the item stays shown as downloading.
    m_isDownloading.insert(downloadId, true);
    m_downloadProgress.insert(downloadId, 0.0);
    emit isDownloadingChanged();
    emit downloadProgressChanged();
    m_notices.showDownloading(QStringLiteral("download_") + downloadId, downloadingText(downloadId), 0.0);

    // A custom size applies only to photos. Videos always go through the key and the main screen's
    // pixels to pick a rendition.
    const QString address = pixelSize && !item.isVideo
        ? DownloadAddress::photoAddressAt(item, *pixelSize)
        : DownloadAddress::addressFor(item, resolution, mainScreenPixels());
    // A video never carries a chosen size, so its stored record is never marked customSize.
    startDownload(address, item, resolution, downloadId, item.isVideo ? std::nullopt : pixelSize);
}

// Fills in pixel sizes only where the record has none and its file still exists. The probe is
// passed on for reading videos.
void DataManager::measureKeptFiles(QList<DownloadedItem>& items, MediaProbe& probe)
{
    for (DownloadedItem& item : items)
        if (!item.pixelSize && QFileInfo(item.filePath).isFile())
            item.pixelSize = DownloadedMedia::pixelSize(item.filePath, item.isVideo, probe);
}

// Returns the first record of the item at any key. storeDownloadedItem keeps one record per item,
// so this is the item's only record.
std::optional<DownloadedItem> DataManager::downloadedRecord(const WallpaperItem& item) const
{
    for (const DownloadedItem& record : m_downloadedItems)
        if (record.originalId == item.id)
            return record;
    return std::nullopt;
}

// Works out the pixel size a request should give. A video uses the width and height of the
// rendition the key picks for this screen. A photo uses the explicit size, else the catalogue's
// size for "original", else the key's size. A missing or zero dimension gives nullopt.
std::optional<QSize> DataManager::requestedPixelSize(const WallpaperItem& item, const QString& resolution,
                                                     std::optional<QSize> pixelSize) const
{
    if (item.isVideo) {
        const std::optional<PexelsVideoFile> file = DownloadAddress::videoFileFor(item, resolution, mainScreenPixels());
        if (file && file->width && file->height)
            return QSize(int(*file->width), int(*file->height));
        return std::nullopt;
    }
    if (pixelSize)
        return pixelSize;
    if (resolution == QLatin1String("original"))
        return item.width >= 1 && item.height >= 1 ? std::optional(QSize(int(item.width), int(item.height)))
                                                   : std::nullopt;
    return DownloadAddress::photoSize(item, resolution);
}

// Decides whether a kept file already is the size now asked for. When the asked-for size cannot be
// worked out, the file counts as matching, so an unknown size never forces a new download.
bool DataManager::keepsRequestedSize(const DownloadedItem& record, const WallpaperItem& item,
                                     std::optional<QSize> pixelSize) const
{
    // A video's key names its rendition; a photo's original is whatever the catalogue
    // holds. Only a photo fetched at a size asked for can be another size under its key.
    if (item.isVideo || !record.pixelSize || (!pixelSize && record.resolution == QLatin1String("original")))
        return true;
    // The key's own size asked for, and the file was fetched at it: whatever size the
    // catalogue sent is that size.
    if (!pixelSize && !record.customSize)
        return true;
    // For example, a record fetched at a custom 1280×720 is asked for again by its plain key,
    // whose size is 1920×1080. The sizes differ, so the result is false.
    const std::optional<QSize> requested = requestedPixelSize(item, record.resolution, pixelSize);
    return !requested || *requested == *record.pixelSize;
}

// True only when the item's record is at this key, its file exists, and the size matches. The same
// tests are used in beginDownload's loop.
bool DataManager::holdsDownload(const WallpaperItem& item, const QString& resolution,
                                std::optional<QSize> pixelSize) const
{
    const std::optional<DownloadedItem> record = downloadedRecord(item);
    return record && record->resolution == resolution && QFileInfo(record->filePath).isFile()
        && keepsRequestedSize(*record, item, pixelSize);
}

void DataManager::startDownload(const QString& address, const WallpaperItem& item, const QString& resolution,
                                const QString& downloadId, std::optional<QSize> chosenSize)
{
    // Logs the address and then the id of the new download.
    qInfo().noquote() << kLogPrefix << "开始下载文件:" << address;
    qInfo().noquote() << kLogPrefix << "下载ID:" << downloadId;
    // Strict parsing and the fetch policy check the address before any transfer object exists.
    const QUrl url(address, QUrl::StrictMode);
    // An empty or refused address clears the state beginDownload set. It posts a failure with no
    // message, deferred through the scheduler.
    if (address.isEmpty() || !UrlPolicy::isFetchable(url)) {
        qInfo().noquote() << kLogPrefix << "❌ 无效的URL:" << address;
        m_scheduler.runOnMain(this, [this, item, downloadId, resolution] {
            clearDownloadState(downloadId);
            postDownloadCompleted(item, downloadId, resolution, false, std::nullopt);
        });
        return;
    }

    TaskRecord record;
    record.wallpaper = item;
    record.downloadId = downloadId;
    record.resolution = resolution;
    record.chosenSize = chosenSize;
    // The size cap is chosen per kind: videos get a limit worked out for the downloads folder,
    // photos a fixed one. The transfer gets it with the network, scheduler, address and folder,
    // and is parented to this object.
    const qint64 maxBytes = item.isVideo ? AnswerLimits::videoBytes(m_downloadsFolderPath) : AnswerLimits::PhotoBytes;
    record.transfer = new DownloadTransfer(*m_network, m_scheduler, url, m_downloadsFolderPath, maxBytes, this);
    // The record is stored before the signals are connected and start() is called, so the first
    // signal already finds its record by id.
    m_downloadTaskInfo.insert(downloadId, record);
    connect(record.transfer, &DownloadTransfer::transferStarted, this,
            [this, downloadId] { handleTransferStarted(downloadId); });
    connect(record.transfer, &DownloadTransfer::progress, this, [this, downloadId](qint64 written, qint64 expected) {
        handleDownloadProgress(downloadId, written, expected);
    });
    connect(record.transfer, &DownloadTransfer::finished, this,
            [this, downloadId](const DownloadTransfer::Outcome& outcome) { handleTransferEnded(downloadId, outcome); });
    record.transfer->start();
}

void DataManager::cancelDownload(const QString& downloadId)
{
    // A download that is not running (finished, failed or never started) is ignored.
    auto found = m_downloadTaskInfo.find(downloadId);
    if (found == m_downloadTaskInfo.end())
        return;
    // Copied before erasing, because the erase invalidates the iterator. Erasing first means the
    // started and progress handlers find nothing for this id.
    const TaskRecord record = *found;
    m_downloadTaskInfo.erase(found);
    qInfo().noquote() << kLogPrefix << "Download cancelled:" << downloadId;
    // Deleting the transfer aborts it; its partial file goes once its last write has run.
    delete record.transfer;
    // A cancelled download reports a failure with the cancelled text, and it does so at once, not
    // deferred.
    clearDownloadState(downloadId);
    postDownloadCompleted(record.wallpaper, downloadId, record.resolution, false,
                          L(QStringLiteral("download_cancelled")));
}

void DataManager::handleTransferStarted(const QString& downloadId)
{
    auto found = m_downloadTaskInfo.find(downloadId);
    if (found == m_downloadTaskInfo.end())
        return;
    // Timing starts when the transfer says it has started, not when it was created. Starting the
    // rate here is what lets tickRunningDownloads count this download as running.
    found->startTime = m_scheduler.now();
    found->lastBytesWritten = 0;
    found->rate.start(m_scheduler.monotonicMs());
    // Starts the periodic refresh if none is pending, so the speed keeps updating between progress
    // reports.
    scheduleProgressTick();
}

void DataManager::handleDownloadProgress(const QString& downloadId, qint64 bytesWritten, qint64 bytesExpected)
{
    auto found = m_downloadTaskInfo.find(downloadId);
    if (found == m_downloadTaskInfo.end()) {
        qInfo().noquote() << kLogPrefix << "⚠️ 找不到下载任务信息:" << downloadId;
        return;
    }
    TaskRecord& record = *found;
    record.rate.record(m_scheduler.monotonicMs(), bytesWritten);
    // Without a usable size (zero or negative), progress stays 0 and the byte step below decides
    // when to publish.
    const double progress
        = bytesExpected >= 1 ? std::clamp(double(bytesWritten) / double(bytesExpected), 0.0, 1.0) : 0.0;
    // A negative last-published value marks that nothing has been published for this download yet.
    const bool first = record.lastPublishedProgress < 0;
    const bool complete = bytesExpected >= 1 && bytesWritten >= bytesExpected;
    // For example, with 1,000,000 expected bytes and 500,000 last published (0.5), a report at
    // 500,500 bytes is skipped. One at 502,000 gives 0.502 and is published. Without a size,
    // publishing happens every 256 KiB past the last published byte count.
    const bool stepped = bytesExpected >= 1 ? progress - record.lastPublishedProgress >= kProgressStep
                                            : bytesWritten - record.lastBytesWritten >= kUnsizedStepBytes;
    if (!first && !complete && !stepped)
        return;

    const int percentage = int(progress * 100.0);
    // The divisor is 1 when the size is unknown or below 2, which avoids a division by zero. For
    // example, 340,000 of 1,000,000 gives 34, so a report at 44% or more is logged.
    const qint64 previousPercentage = record.lastBytesWritten * 100 / (bytesExpected < 2 ? 1 : bytesExpected);
    if (percentage == 0 || percentage >= previousPercentage + 10) {
        qInfo().noquote() << kLogPrefix
                          << QStringLiteral("下载进度 %1: %2% (%3/%4 bytes)")
                                 .arg(downloadId)
                                 .arg(percentage)
                                 .arg(bytesWritten)
                                 .arg(bytesExpected);
    }

    // These values describe the last published state, which both the throttle above and the
    // periodic refresh read.
    record.lastBytesWritten = bytesWritten;
    record.bytesExpected = bytesExpected;
    record.lastPublishedProgress = progress;
    publishDownloadProgress(record, currentStats(record), progress);
}

DownloadStats DataManager::currentStats(const TaskRecord& record) const
{
    DownloadStats stats;
    stats.bytesDownloaded = record.lastBytesWritten;
    stats.totalBytes = record.bytesExpected;
    // What arrived over the last seconds: it falls while nothing arrives.
    stats.downloadSpeed = record.rate.bytesPerSecond(m_scheduler.monotonicMs());
    stats.startTime = record.startTime;
    return stats;
}

void DataManager::scheduleProgressTick()
{
    // At most one tick is pending at a time; the flag is cleared just before the tick runs, so the
    // tick can schedule the next.
    if (m_progressTickScheduled)
        return;
    m_progressTickScheduled = true;
    m_scheduler.runLater(ProgressTickInterval, this, [this] {
        m_progressTickScheduled = false;
        tickRunningDownloads();
    });
}

// Republishes each started download with fresh stats. It schedules itself again only while some
// started transfer remains, so the ticking stops by itself once none does.
void DataManager::tickRunningDownloads()
{
    bool running = false;
    for (const TaskRecord& record : std::as_const(m_downloadTaskInfo)) {
        // A transfer that has not yet said it started has no rate, so it is neither published nor
        // counted as running.
        if (!record.rate.isStarted())
            continue;
        running = true;
        // Told once its transfer has said how far it is.
        if (record.lastPublishedProgress >= 0)
            publishDownloadProgress(record, currentStats(record), record.lastPublishedProgress);
    }
    if (running)
        scheduleProgressTick();
}

void DataManager::publishDownloadProgress(const TaskRecord& record, const DownloadStats& stats, double progress)
{
    // Both the progress map used by the interface and the per-download notice are updated. The
    // set-wallpaper notice is updated too while a set request waits for this exact key.
    m_downloadProgress.insert(record.downloadId, progress);
    emit downloadProgressChanged();
    reportProgress(record.downloadId, progress, stats);
    if (awaitedBySetRequest(record))
        m_notices.updateSettingWallpaper(progress, L(QStringLiteral("downloading_will_set_as_wallpaper")));
}

void DataManager::handleTransferEnded(const QString& downloadId, const DownloadTransfer::Outcome& outcome)
{
    // take() removes the record. The transfer is deleted later, not at once, since this runs from
    // the transfer's own signal.
    const TaskRecord record = m_downloadTaskInfo.take(downloadId);
    if (record.transfer)
        record.transfer->deleteLater();
    switch (outcome.failure) {
    case DownloadTransfer::Failure::None:
        // Success does not clear the state here: the item stays "downloading" until the file is
        // checked, placed and its record saved.
        handleDownloadFinished(record, outcome.filePath);
        return;
    // The two check failures have their own texts and reporters. Every other failure falls through
    // to the generic message below.
    case DownloadTransfer::Failure::CheckUnreachable:
        reportResourceUnavailable(record);
        return;
    case DownloadTransfer::Failure::CheckStatus:
        reportResourceMissing(record, outcome.httpStatus);
        return;
    default:
        break;
    }
    clearDownloadState(downloadId);
    const QString message = downloadErrorMessage(outcome, record.wallpaper.isVideo);
    qInfo().noquote() << "下载失败:" << message;
    reportDownloadError(record, message);
}

// Gives a text only for answers that have one of their own, with "HTTP n" put in. For example, 503
// gives the server-failed text with "HTTP 503", while 404 gives nullopt and is left to the caller.
std::optional<QString> DataManager::refusalMessage(int status)
{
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

// Builds the failure text a user sees from the transfer's outcome. Size and redirect texts depend
// on the failure kind, and unknown failures show the transfer's own detail.
QString DataManager::downloadErrorMessage(const DownloadTransfer::Outcome& outcome, bool isVideo) const
{
    switch (outcome.failure) {
    case DownloadTransfer::Failure::TooLarge: {
        // The cap shown is the one the transfer enforced, taken from the outcome, not worked out
        // again.
        const QString size = isolatedValue(AnswerLimits::sizeText(outcome.maxBytes));
        const QString why
            = L(isVideo ? QStringLiteral("download_video_too_large") : QStringLiteral("download_photo_too_large"))
                  .replace(QStringLiteral("{size}"), size);
        return labelledValue(L(QStringLiteral("download_failed")), why);
    }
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
    case DownloadTransfer::Failure::TransferStatus:
        // A status without a text of its own shows as the generic failure labelled "HTTP n".
        if (const std::optional<QString> refusal = refusalMessage(outcome.httpStatus))
            return *refusal;
        return labelledValue(L(QStringLiteral("download_failed")),
                             QStringLiteral("HTTP ") + QString::number(outcome.httpStatus));
    default:
        return labelledValue(L(QStringLiteral("download_failed")), outcome.detail);
    }
}

void DataManager::reportResourceUnavailable(const TaskRecord& record)
{
    // The check could not reach the resource: this reports the failure with that text, and no
    // transfer result is used.
    const QString message = L(QStringLiteral("download_resource_unavailable"));
    clearDownloadState(record.downloadId);
    showDownloadError(record, message);
    postDownloadCompleted(record.wallpaper, record.downloadId, record.resolution, false, message);
}

void DataManager::reportResourceMissing(const TaskRecord& record, int statusCode)
{
    // For example, 404 gives the not-found text followed by "(HTTP 404)", while 403 gives the
    // not-allowed text.
    const QString message
        = refusalMessage(statusCode)
              .value_or(L(QStringLiteral("download_resource_not_found")) + QStringLiteral(" (")
                        + isolatedValue(QStringLiteral("HTTP ") + QString::number(statusCode)) + QLatin1Char(')'));
    clearDownloadState(record.downloadId);
    showDownloadError(record, message);
    postDownloadCompleted(record.wallpaper, record.downloadId, record.resolution, false, message);
}

bool DataManager::awaitedBySetRequest(const TaskRecord& record) const
{
    // A missing callback means no set request waits. Otherwise the request must wait for this item
    // at this very key; another key of the same item does not count.
    return m_pendingWallpaper && m_pendingWallpaper(record.wallpaper.id) == record.resolution;
}

void DataManager::showDownloadError(const TaskRecord& record, const QString& message)
{
    // While a set request waits for this download, no separate error notice is shown; the error
    // travels only in the completion.
    if (!awaitedBySetRequest(record))
        m_notices.showError(message);
}

void DataManager::reportDownloadError(const TaskRecord& record, const QString& message)
{
    showDownloadError(record, message);
    postDownloadCompleted(record.wallpaper, record.downloadId, record.resolution, false, message);
}

void DataManager::clearDownloadState(const QString& downloadId)
{
    // The id is kept in the map set to false rather than removed, so readers see an explicit "not
    // downloading".
    m_isDownloading.insert(downloadId, false);
    m_downloadProgress.remove(downloadId);
    emit isDownloadingChanged();
    emit downloadProgressChanged();
    m_notices.hideDownloading(downloadId);
}

void DataManager::postDownloadCompleted(const WallpaperItem& item, const QString& downloadId, const QString& resolution,
                                        bool success, const std::optional<QString>& error, const QString& filePath)
{
    // Every end of a download, success or failure, is announced through this one signal.
    emit downloadFinished(DownloadOutcome{item, success, downloadId, resolution, error, filePath});
}

void DataManager::reportProgress(const QString& downloadId, double progress, const DownloadStats& stats)
{
    // The notice is updated first, then the signal is queued through the scheduler, so listeners
    // hear of the progress after the notice has it.
    m_notices.updateDownloadProgress(downloadId, progress, stats);
    // The notice takes it in a later turn of the main thread; the announcement follows.
    m_scheduler.runOnMain(
        this, [this, update = DownloadProgress{downloadId, progress, stats}] { emit downloadProgressUpdated(update); });
}

// The finished transfer is checked on a worker: a photo must read as a picture, a
// video hold one (a web page or an empty answer is never kept). It is then moved to
// its final name there (replacing an older file of that name only now that the new
// one is whole), a photo gets its thumbnail too, and the record follows on the main
// thread.
void DataManager::handleDownloadFinished(const TaskRecord& record, const QString& temporaryPath)
{
    // The name depends on item and key, so a download at the same key lands on the same path as
    // before. The thumbnail is named by the item id alone, so all keys of a photo share one
    // thumbnail.
    const QString fileName = fileNameFor(record.wallpaper, record.resolution);
    const QString finalPath = Places::child(m_downloadsFolderPath, fileName);
    std::optional<QString> thumbnailPath;
    if (!record.wallpaper.isVideo)
        thumbnailPath = Places::child(m_thumbnailsFolderPath,
                                      QStringLiteral("thumb_") + record.wallpaper.id + QStringLiteral(".jpg"));
    // The worker gets a pointer to the probe, and the shared journal is copied so the journal
    // stays alive for the whole background run.
    MediaProbe* probe = &m_probe;
    const bool isVideo = record.wallpaper.isVideo;
    const std::shared_ptr<DownloadJournal> journal = m_journal;
    m_scheduler.runInBackground(
        this,
        [temporaryPath, finalPath, thumbnailPath, probe, isVideo, journal] {
            QSize pixelSize;
            const DownloadedMedia::Verdict verdict = isVideo
                ? DownloadedMedia::checkVideo(temporaryPath, *probe, &pixelSize)
                : DownloadedMedia::checkImage(temporaryPath, &pixelSize);
            // A failed check deletes the transfer's file at once. It marks the result either
            // incomplete or not media, and nothing is moved or journaled.
            if (verdict != DownloadedMedia::Verdict::whole) {
                const bool incomplete = verdict == DownloadedMedia::Verdict::incomplete;
                qInfo().noquote() << kLogPrefix << "The download is" << (incomplete ? "an incomplete" : "not a")
                                  << (isVideo ? "video" : "picture")
                                  << "and is dropped:" << quotedFileName(QFileInfo(finalPath).fileName());
                QFile::remove(temporaryPath);
                PlacedFile refused;
                refused.notMedia = !incomplete;
                refused.incomplete = incomplete;
                return refused;
            }
            PlacedFile placed = placeDownloadedFile(temporaryPath, finalPath, thumbnailPath, *journal);
            // The size read while checking is kept only when valid, so a record may end up without
            // one.
            if (pixelSize.isValid())
                placed.pixelSize = pixelSize;
            return placed;
        },
        [this, record, fileName](PlacedFile placed) {
            // This runs after the worker. The record is stored only once the saved downloads list
            // has been loaded, through whenDownloadsLoaded, so the new record is not lost to a
            // later load.
            if (placed.notMedia || placed.incomplete)
                reportNotMedia(record, placed.incomplete);
            else if (placed.error)
                reportSaveFailure(record, *placed.error);
            else
                whenDownloadsLoaded(
                    [this, record, placed, fileName] { storeDownloadedItem(record, placed, fileName); });
        });
}

DataManager::PlacedFile DataManager::placeDownloadedFile(const QString& temporaryPath, const QString& finalPath,
                                                         const std::optional<QString>& thumbnailPath,
                                                         DownloadJournal& journal)
{
    PlacedFile placed;
    std::error_code error;
    // Noted before it is placed: a program stopped before the record is saved leaves a
    // file that the next start knows it may remove.
    const QStringList placedPaths{finalPath, thumbnailPath.value_or(QString())};
    // If adding to the journal fails, placing still goes ahead, with a warning only. For a video,
    // the second path is an empty string.
    if (!finalPath.isEmpty() && !journal.add(placedPaths))
        qWarning().noquote() << kLogPrefix << "Placing" << quotedFileName(QFileInfo(finalPath).fileName())
                             << "without a journal entry: if the program stops now, the file stays";
    // An empty final path is treated as a placing error rather than passed to rename.
    if (finalPath.isEmpty()) {
        placed.error = QStringLiteral("no place for the file");
    } else {
        // rename() replaces an existing file of that name in one step.
        std::filesystem::rename(temporaryPath.toStdString(), finalPath.toStdString(), error);
        if (error)
            placed.error = fileProblemText(FileProblem::fromErrno(error.value()));
    }
    // On failure the transfer's file and the journal entry both go, so nothing is left to clean up
    // at the next start.
    if (placed.error) {
        qInfo().noquote() << kSaveFailed + *placed.error;
        QFile::remove(temporaryPath);
        journal.remove(placedPaths);
        return placed;
    }
    // The transfer's hidden file was private; the placed file is an ordinary one.
    QFile::setPermissions(
        finalPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    placed.filePath = finalPath;
    // Never negative, so the record's size is at least zero.
    placed.fileSize = std::max<qint64>(0, QFileInfo(finalPath).size());
    // A failed thumbnail does not fail the placing; the record simply gets no thumbnail.
    if (thumbnailPath)
        placed.thumbnailPath = generateThumbnail(finalPath, *thumbnailPath);
    return placed;
}

std::optional<QString> DataManager::generateThumbnail(const QString& imagePath, const QString& thumbnailPath)
{
    QImageReader reader(imagePath);
    // The picture's limits are checked before any decoding, and a refused or unreadable file gives
    // no thumbnail.
    if (!reader.canRead() || !PictureLimits::allows(reader, lcLibrary))
        return std::nullopt;
    // Decoded straight at the thumbnail's size: the whole photo, stretched.
    reader.setScaledSize(ThumbnailSize);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // Scaled again only when the reader returned another size than asked for.
    if (image.size() != ThumbnailSize)
        image = image.scaled(ThumbnailSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QDir().mkpath(QFileInfo(thumbnailPath).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // write leaves any earlier thumbnail whole.
    QSaveFile file(thumbnailPath);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "JPEG", ThumbnailQuality) || !file.commit()) {
        qWarning().noquote() << kLogPrefix << "Could not write the thumbnail" << quotedFileName(thumbnailPath);
        return std::nullopt;
    }
    return thumbnailPath;
}

void DataManager::storeDownloadedItem(const TaskRecord& record, const PlacedFile& placed, const QString& fileName)
{
    DownloadedItem item;
    // A new id is used only for an item seen for the first time. A replaced record keeps its old
    // id below.
    item.id = newRecordId();
    item.originalId = record.wallpaper.id;
    item.fileName = fileName;
    item.filePath = placed.filePath;
    item.thumbnailPath = placed.thumbnailPath;
    item.setCatalogueFields(record.wallpaper);
    item.downloadDate = m_scheduler.now();
    item.resolution = record.resolution;
    item.fileSize = placed.fileSize;
    item.pixelSize = placed.pixelSize;
    // Marks a record fetched at a size the user chose, which keepsRequestedSize then compares
    // against the record's pixel size.
    item.customSize = record.chosenSize.has_value();

    const auto found = std::find_if(m_downloadedItems.begin(), m_downloadedItems.end(),
                                    [&record](const DownloadedItem& d) { return d.originalId == record.wallpaper.id; });
    std::optional<DownloadedItem> replaced;
    if (found != m_downloadedItems.end()) {
        replaced = *found;
        // One record per item: the new download takes the old record's place, identity and date.
        item.id = found->id;
        item.downloadDate = found->downloadDate;
        // An existing thumbnail path is kept over the new one. Since photo thumbnails are named by
        // item id, both name the same file anyway.
        if (found->thumbnailPath)
            item.thumbnailPath = found->thumbnailPath;
        *found = item;
        qInfo().noquote() << "重新下载完成，更新现有项目:" << quotedFileName(fileName);
    } else {
        m_downloadedItems.append(item);
        qInfo().noquote() << "新下载完成:" << quotedFileName(fileName);
    }
    emit downloadedItemsChanged();

    DownloadStats stats;
    // The final report shows the placed file's size as both done and total, with speed 0.
    stats.bytesDownloaded = placed.fileSize;
    stats.totalBytes = placed.fileSize;
    stats.downloadSpeed = 0.0;
    stats.startTime = record.startTime;
    // Success is announced once the record is on disk too; the file of the record it
    // replaced goes only then, unless another record names it.
    const QStringList placedPaths{placed.filePath, placed.thumbnailPath.value_or(QString())};
    // The state is cleared and success reported only after the save succeeds. Until then the
    // download still shows as running.
    saveDownloadedItems(
        [this, record, stats, item, replaced, placedPaths](const std::optional<FileProblem>& problem) {
            if (problem) {
                dropUnsavedDownload(record, item, placedPaths, *problem);
                return;
            }
            // Once the list is saved, the journal entry for the placed files is settled.
            settleJournal(placedPaths);
            // The file of the replaced record is offered for removal only after the new list is
            // safely saved.
            if (replaced)
                discardUnlistedFiles({replaced->filePath});
            m_isDownloading.insert(record.downloadId, false);
            m_downloadProgress.remove(record.downloadId);
            emit isDownloadingChanged();
            emit downloadProgressChanged();
            reportProgress(record.downloadId, 1.0, stats);
            m_notices.hideDownloading(record.downloadId);
            postDownloadCompleted(record.wallpaper, record.downloadId, record.resolution, true, std::nullopt,
                                  item.filePath);
        },
        true);
}

// The file is in place but the list that would name it could not be written: the
// download fails with the reason, and a file no record names is not left behind.
void DataManager::dropUnsavedDownload(const TaskRecord& record, const DownloadedItem& item,
                                      const QStringList& placedPaths, const FileProblem& problem)
{
    // Logs which file's record could not be saved.
    qWarning().noquote() << kLogPrefix << "The record of" << quotedFileName(item.fileName)
                         << "could not be saved; the download is dropped";
    // A newer save may not have put the list back yet: this record leaves it here.
    const auto listed
        = std::find_if(m_downloadedItems.begin(), m_downloadedItems.end(), [&item](const DownloadedItem& d) {
              // Matching on path and key as well as id leaves alone a record that a newer download
              // of the same item has put in since.
              return d.id == item.id && d.filePath == item.filePath && d.resolution == item.resolution;
          });
    // A replacing download gets the last saved record back, taken from the on-disk list. A new
    // item's record is simply removed.
    if (listed != m_downloadedItems.end()) {
        const auto onDisk = std::find_if(m_downloadsOnDisk.begin(), m_downloadsOnDisk.end(),
                                         [&item](const DownloadedItem& d) { return d.id == item.id; });
        if (onDisk != m_downloadsOnDisk.end())
            *listed = *onDisk;
        else
            m_downloadedItems.erase(listed);
        emit downloadedItemsChanged();
    }
    // Both the new paths and the dropped record's own paths are offered. Any of them that the
    // restored record still names are expected to stay.
    discardUnlistedFiles(placedPaths + QStringList{item.filePath, item.thumbnailPath.value_or(QString())});
    clearDownloadState(record.downloadId);
    const QString message = L(QStringLiteral("download_record_not_saved"))
                                .replace(QStringLiteral("{error}"), isolatedValue(fileProblemText(problem)));
    // Reports the failure with the save problem's text put into the message.
    reportDownloadError(record, message);
}

// A file that is not media, or is incomplete, fails with its own text under the generic failure
// label. It also shows a notice unless a set request is waiting.
void DataManager::reportNotMedia(const TaskRecord& record, bool incomplete)
{
    clearDownloadState(record.downloadId);
    const QString message = labelledValue(
        L(QStringLiteral("download_failed")),
        L(incomplete ? QStringLiteral("download_incomplete_media") : QStringLiteral("download_not_media")));
    qInfo().noquote() << "下载失败:" << message;
    reportDownloadError(record, message);
}

// Unlike the other failures, this shows no notice itself; the completion carries the message.
void DataManager::reportSaveFailure(const TaskRecord& record, const QString& error)
{
    clearDownloadState(record.downloadId);
    // The caller may show this text (a waiting set request does), so it is in the interface language.
    const QString message
        = L(QStringLiteral("save_file_failed")).replace(QStringLiteral("{error}"), isolatedValue(error));
    postDownloadCompleted(record.wallpaper, record.downloadId, record.resolution, false, message);
}

} // namespace muralis
