/*
 * Runs each library download from request to end. downloadWallpaper() and redownloadWallpaper() go
 * through beginDownload(), which refuses bad ids, ignores repeats and files already held, marks
 * the id in m_downloading and picks an address. startDownload() then creates a DownloadTransfer
 * and files a TaskRecord in m_downloadTaskInfo. The transfer's signals feed throttled progress
 * reports and a once-a-second tick. handleTransferEnded() hands a whole file to
 * handleDownloadFinished() or reports the failure. A download id stays in m_downloading from
 * beginDownload() until clearDownloadState(), and in m_downloadTaskInfo only while its transfer
 * runs.
 */
#include "catalog/DownloadQueue.h"

#include "base/LogCategories.h"
#include "base/QuotedFileName.h"
#include "catalog/AnswerLimits.h"
#include "catalog/DownloadAddress.h"
#include "catalog/LibraryStore.h"
#include "catalog/UrlPolicy.h"
#include "core/LocalizationManager.h"
#include "platform/Scheduler.h"

#include <QFileInfo>
#include <QNetworkAccessManager>

#include <algorithm>

namespace muralis {

namespace {
// Progress is published whenever it rises by this much (and at the start and end),
// so a fast transfer does not flood its followers with thousands of reports.
constexpr double kProgressStep = 0.001;
// Without a known size, progress is published every this many bytes.
constexpr qint64 kUnsizedStepBytes = 256 * 1024;
} // namespace

DownloadQueue::DownloadQueue(LibraryStore& library, Scheduler& scheduler, MainScreen mainScreen, MediaProbe& probe,
                             QNetworkAccessManager* network, QObject* parent)
    : QObject(parent)
    , m_library(library)
    , m_scheduler(scheduler)
    , m_mainScreen(std::move(mainScreen))
    , m_probe(probe)
    , m_network(network)
{
    // Registering these types lets them travel through queued signal connections and Scheduler
    // calls, which copy their arguments.
    qRegisterMetaType<DownloadTransfer::Outcome>();
    qRegisterMetaType<DownloadStart>();
    qRegisterMetaType<DownloadOutcome>();
    qRegisterMetaType<DownloadProgress>();
    // The queue's own manager is parented to the queue, so it is deleted with it.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
}

DownloadQueue::~DownloadQueue() = default;

std::optional<QSize> DownloadQueue::mainScreenPixels() const
{
    // m_mainScreen may be an empty std::function; calling it would throw, so it is tested first.
    const std::optional<Displays::Screen> main = m_mainScreen ? m_mainScreen() : std::nullopt;
    if (!main)
        return std::nullopt;
    return main->geometry.size();
}

QString DownloadQueue::downloadIdFor(const WallpaperItem& item, const QString& resolution)
{
    // Item "123" at "large" gives "123_large".
    return item.id + u'_' + resolution;
}

void DownloadQueue::downloadWallpaper(const WallpaperItem& item, const QString& resolution,
                                      std::optional<QSize> pixelSize, ChosenSizeFile chosenSizeFile)
{
    // The dereference below relies on replacesChosenSize() returning true only when a record
    // exists.
    if (chosenSizeFile == ChosenSizeFile::keep && replacesChosenSize(item, resolution, pixelSize)) {
        // Nobody was told which file this one would replace: the person's own size stays.
        const DownloadedItem kept = *m_library.downloadedRecord(item);
        qCInfo(lcLibrary).noquote() << "Keeping" << quotedFileName(kept.fileName)
                                    << "at the size the user chose; not downloading" << downloadIdFor(item, resolution);
        emit chosenSizeKept(item, kept.shownPixelSize());
        return;
    }
    beginDownload(item, resolution, PresentFile::keep, pixelSize);
}

void DownloadQueue::redownloadWallpaper(const WallpaperItem& item, const QString& resolution)
{
    // A file fetched at a size of the person's own comes again at that size.
    std::optional<QSize> pixelSize;
    // The person's size carries over only when the record is under the same key, was fetched at a
    // custom size, and is a photo.
    if (const std::optional<DownloadedItem> record = m_library.downloadedRecord(item);
        record && record->resolution == resolution && record->customSize && !item.isVideo)
        pixelSize = record->pixelSize;
    beginDownload(item, resolution, PresentFile::replace, pixelSize);
}

bool DownloadQueue::replacesChosenSize(const WallpaperItem& item, const QString& resolution,
                                       std::optional<QSize> pixelSize) const
{
    const std::optional<DownloadedItem> record = m_library.downloadedRecord(item);
    // With no record, a standard-size record, or a file gone from disk, nothing of the person's
    // choice would be lost.
    if (!record || !record->customSize || !QFileInfo(record->filePath).isFile())
        return false;
    // A different key replaces the chosen file. So does a size differing from the one kept under
    // the same key.
    return record->resolution != resolution || !keepsRequestedSize(*record, item, pixelSize);
}

void DownloadQueue::beginDownload(const WallpaperItem& item, const QString& resolution, PresentFile present,
                                  std::optional<QSize> pixelSize)
{
    const QString downloadId = downloadIdFor(item, resolution);
    // This refusal posts its end through runOnMain rather than emitting it here. The caller
    // therefore gets downloadFinished() only after this call returns, and neither m_downloading
    // nor downloadStarted() is touched.
    if (!DownloadAddress::isCatalogueId(item.id) || !DownloadAddress::isResolutionKey(resolution)) {
        // The id and the key become a file name: nothing else is accepted.
        qCWarning(lcLibrary).noquote() << "Refusing to download" << item.id << "at" << resolution;
        const QString message = L(QStringLiteral("download_failed"));
        m_scheduler.runOnMain(this, [this, item, downloadId, resolution, message] {
            postDownloadCompleted(item, downloadId, resolution, false, message, true);
        });
        return;
    }
    // A second request for an id already running adds nothing and emits nothing.
    if (m_downloading.contains(downloadId))
        return;
    // Only a record under the same item and key can stop the download; the first match decides.
    for (const DownloadedItem& record : m_library.downloadedItems()) {
        if (record.wallpaper.id != item.id || record.resolution != resolution)
            continue;
        if (present == PresentFile::replace) {
            // The file is replaced only once the new one is whole (handleDownloadFinished).
            qCInfo(lcLibrary).noquote() << "Downloading again:" << downloadId;
            break;
        }
        if (!QFileInfo(record.filePath).isFile()) {
            qCInfo(lcLibrary).noquote() << "Wallpaper record exists but file is missing, allowing redownload:"
                                        << item.alt;
            break;
        }
        if (keepsRequestedSize(record, item, pixelSize)) {
            qCInfo(lcLibrary).noquote() << "Wallpaper already exists and file is valid:" << item.alt;
            // The file already matches, so the call ends with no signal at all.
            return;
        }
        // Kept under this key at another size (a size of the user's own): the new one replaces it.
        qCInfo(lcLibrary).noquote() << "Downloading" << downloadId << "at another size than the kept file's";
        break;
    }

    // The id is marked before the signals, so their followers already see isDownloading() true.
    m_downloading.insert(downloadId);
    emit isDownloadingChanged();
    emit downloadStarted(DownloadStart{item, downloadId, resolution, present == PresentFile::replace});

    // A photo with a chosen size is fetched at exactly that size. Anything else uses the key's
    // address, and a video rendition is chosen against the main screen.
    const QString address = pixelSize && !item.isVideo
        ? DownloadAddress::photoAddressAt(item, *pixelSize)
        : DownloadAddress::addressFor(item, resolution, mainScreenPixels());
    // A video never carries a chosen size into its record.
    startDownload(address, item, resolution, downloadId, item.isVideo ? std::nullopt : pixelSize);
}

std::optional<QSize> DownloadQueue::requestedPixelSize(const WallpaperItem& item, const QString& resolution,
                                                       std::optional<QSize> pixelSize) const
{
    // A video's size is its rendition's width and height; a missing or zero dimension gives none.
    if (item.isVideo) {
        const std::optional<PexelsVideoFile> file = DownloadAddress::videoFileFor(item, resolution, mainScreenPixels());
        if (file && file->width && file->height)
            return QSize(int(*file->width), int(*file->height));
        return std::nullopt;
    }
    if (pixelSize)
        return pixelSize;
    // "original" takes the catalogue's own dimensions only when both are at least 1.
    if (resolution == QLatin1String("original"))
        return item.width >= 1 && item.height >= 1 ? std::optional(QSize(int(item.width), int(item.height)))
                                                   : std::nullopt;
    return DownloadAddress::photoSize(item, resolution);
}

bool DownloadQueue::keepsRequestedSize(const DownloadedItem& record, const WallpaperItem& item,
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
    // Example: a record under "large" kept at a custom 1920x1080, asked again with no size. This
    // compares against photoSize(item, "large"); if that differs, the file does not match and the
    // download proceeds. An unknown requested size counts as a match.
    const std::optional<QSize> requested = requestedPixelSize(item, record.resolution, pixelSize);
    return !requested || *requested == *record.pixelSize;
}

bool DownloadQueue::holdsDownload(const WallpaperItem& item, const QString& resolution,
                                  std::optional<QSize> pixelSize) const
{
    const std::optional<DownloadedItem> record = m_library.downloadedRecord(item);
    return record && record->resolution == resolution && QFileInfo(record->filePath).isFile()
        && keepsRequestedSize(*record, item, pixelSize);
}

void DownloadQueue::startDownload(const QString& address, const WallpaperItem& item, const QString& resolution,
                                  const QString& downloadId, std::optional<QSize> chosenSize)
{
    qCInfo(lcLibrary).noquote() << "Downloading" << downloadId << "from" << address;
    const QUrl url(address, QUrl::StrictMode);
    // An empty or unfetchable address never creates a transfer. The failure is posted to the main
    // thread, which clears the id from m_downloading and reports the error.
    if (address.isEmpty() || !UrlPolicy::isFetchable(url)) {
        qCWarning(lcLibrary).noquote() << "Download" << downloadId << "refused: not a fetchable address:"
                                       << url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
        TaskRecord refused;
        refused.wallpaper = item;
        refused.downloadId = downloadId;
        refused.resolution = resolution;
        m_scheduler.runOnMain(this, [this, refused] {
            clearDownloadState(refused.downloadId);
            reportDownloadError(refused, L(QStringLiteral("address_not_allowed")));
        });
        return;
    }

    TaskRecord record;
    record.wallpaper = item;
    record.downloadId = downloadId;
    record.resolution = resolution;
    record.chosenSize = chosenSize;
    // A photo has a fixed limit; a video's limit is computed from the downloads folder path.
    const qint64 maxBytes
        = item.isVideo ? AnswerLimits::videoBytes(m_library.downloadsFolderPath()) : AnswerLimits::PhotoBytes;
    // The transfer is parented to the queue. It is also handed the library's journal, through
    // which its partial file can be noted.
    record.transfer
        = new DownloadTransfer(*m_network, m_scheduler, url, m_library.downloadsFolderPath(), maxBytes, this);
    record.transfer->setJournal(m_library.journal());
    // The record is filed before start() so that the first signal finds it. The lambdas capture
    // the id rather than the record, because the record is copied into the hash.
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

void DownloadQueue::cancelDownload(const QString& downloadId)
{
    // Only a download whose transfer still runs can be cancelled. Once handleTransferEnded() has
    // taken the record, the lookup fails and placement runs on.
    auto found = m_downloadTaskInfo.find(downloadId);
    if (found == m_downloadTaskInfo.end())
        return;
    // The record is copied before erase(), which invalidates the iterator.
    const TaskRecord record = *found;
    m_downloadTaskInfo.erase(found);
    qCInfo(lcLibrary).noquote() << "Download cancelled:" << downloadId;
    // Deleting the transfer aborts it; its partial file goes once its last write has run.
    delete record.transfer;
    clearDownloadState(downloadId);
    // showsError is false: a cancellation needs no error notice.
    postDownloadCompleted(record.wallpaper, downloadId, record.resolution, false,
                          L(QStringLiteral("download_cancelled")), false);
}

void DownloadQueue::handleTransferStarted(const QString& downloadId)
{
    auto found = m_downloadTaskInfo.find(downloadId);
    if (found == m_downloadTaskInfo.end())
        return;
    // The clock and byte count restart when the transfer actually begins, not when it was
    // requested. The first tick is scheduled from here.
    found->startTime = m_scheduler.now();
    found->lastBytesWritten = 0;
    found->rate.start(m_scheduler.monotonicMs());
    scheduleProgressTick();
}

void DownloadQueue::handleDownloadProgress(const QString& downloadId, qint64 bytesWritten, qint64 bytesExpected)
{
    auto found = m_downloadTaskInfo.find(downloadId);
    if (found == m_downloadTaskInfo.end()) {
        qCWarning(lcLibrary).noquote() << "Progress for an unknown download:" << downloadId;
        return;
    }
    TaskRecord& record = *found;
    record.rate.record(m_scheduler.monotonicMs(), bytesWritten);
    const double progress = DownloadProgress::fraction(bytesWritten, bytesExpected);
    // Example: with 10,000,000 bytes expected, a report goes out after every further 10,000 bytes
    // (0.001). The first report and the completing one always go out. Without a known size, a
    // report goes out every 256 KiB.
    const bool first = record.lastPublishedProgress < 0;
    const bool complete = bytesExpected >= 1 && bytesWritten >= bytesExpected;
    const bool stepped = bytesExpected >= 1 ? progress - record.lastPublishedProgress >= kProgressStep
                                            : bytesWritten - record.lastBytesWritten >= kUnsizedStepBytes;
    if (!first && !complete && !stepped)
        return;

    const int percentage = int(progress * 100.0);
    // A size below 2 divides by 1, avoiding a division by zero.
    const qint64 previousPercentage = record.lastBytesWritten * 100 / (bytesExpected < 2 ? 1 : bytesExpected);
    // The debug log is written at 0% and then at most once per ten percentage points; at 20% the
    // next line waits for 30%.
    if (percentage == 0 || percentage >= previousPercentage + 10) {
        qCDebug(lcLibrary).noquote() << QStringLiteral("Download %1 at %2% (%3 of %4 bytes)")
                                            .arg(downloadId)
                                            .arg(percentage)
                                            .arg(bytesWritten)
                                            .arg(bytesExpected);
    }

    // These fields are what the tick repeats and what the next step is measured against.
    record.lastBytesWritten = bytesWritten;
    record.bytesExpected = bytesExpected;
    record.lastPublishedProgress = progress;
    reportProgress(record.downloadId, progress, currentStats(record));
}

DownloadStats DownloadQueue::currentStats(const TaskRecord& record) const
{
    DownloadStats stats;
    stats.bytesDownloaded = record.lastBytesWritten;
    stats.totalBytes = record.bytesExpected;
    // What arrived over the last seconds: it falls while nothing arrives.
    stats.downloadSpeed = record.rate.bytesPerSecond(m_scheduler.monotonicMs());
    stats.startTime = record.startTime;
    return stats;
}

void DownloadQueue::scheduleProgressTick()
{
    // At most one tick is pending, however many transfers start.
    if (m_progressTickScheduled)
        return;
    m_progressTickScheduled = true;
    m_scheduler.runLater(ProgressTickInterval, this, [this] {
        m_progressTickScheduled = false;
        tickRunningDownloads();
    });
}

void DownloadQueue::tickRunningDownloads()
{
    bool running = false;
    // A record counts as running once its transfer has started its rate. With none running, no new
    // tick is scheduled, and the next transfer start schedules one again.
    for (const TaskRecord& record : std::as_const(m_downloadTaskInfo)) {
        if (!record.rate.isStarted())
            continue;
        running = true;
        // Told once its transfer has said how far it is.
        if (record.lastPublishedProgress >= 0)
            reportProgress(record.downloadId, record.lastPublishedProgress, currentStats(record));
    }
    if (running)
        scheduleProgressTick();
}

void DownloadQueue::handleTransferEnded(const QString& downloadId, const DownloadTransfer::Outcome& outcome)
{
    // take() removes the record, so a late cancel finds nothing. The transfer is deleted later
    // because this runs inside its own signal.
    const TaskRecord record = m_downloadTaskInfo.take(downloadId);
    if (record.transfer)
        record.transfer->deleteLater();
    // A whole file goes on to placement, and the two check failures have reports of their own.
    // Every other failure falls through to the generic message.
    switch (outcome.failure) {
    case DownloadTransfer::Failure::None:
        handleDownloadFinished(record, outcome.filePath);
        return;
    case DownloadTransfer::Failure::CheckUnreachable:
        reportResourceUnavailable(record);
        return;
    case DownloadTransfer::Failure::CheckStatus:
        reportResourceMissing(record, outcome.httpStatus);
        return;
    default:
        break;
    }
    // The id is cleared before the error is reported, so followers of downloadFinished() already
    // see the download as ended.
    clearDownloadState(downloadId);
    const QString message = downloadErrorMessage(outcome, record.wallpaper.isVideo);
    qCWarning(lcLibrary).noquote() << "Download" << downloadId << "failed:" << message;

    reportDownloadError(record, message);
}

} // namespace muralis
