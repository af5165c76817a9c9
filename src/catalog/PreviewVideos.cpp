/*
 * Fetches preview videos of catalogue items into the cache folder and hands back looping, silent
 * players for them. loadVideoPreview answers at once from a bounded in-memory player cache or from
 * a file already on disk. Otherwise it starts one DownloadTransfer per key and address, and later
 * requests for the same pair join it as extra waiters. Progress is merged into one queued report
 * at a time plus a periodic tick. When a transfer ends, a worker moves the file into place, and
 * endPreviewTransfer builds the player or records the failure, then calls every waiter.
 */
#include "catalog/PreviewVideos.h"

#include "base/LogCategories.h"
#include "catalog/AnswerLimits.h"
#include "catalog/CacheFolder.h"
#include "catalog/DownloadAddress.h"
#include "catalog/DownloadQueue.h"
#include "catalog/UrlPolicy.h"
#include "core/LocalizationManager.h"
#include "platform/Places.h"
#include "platform/Scheduler.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace muralis {

namespace {

constexpr auto kVideoPrefix = "video_";
constexpr auto kVideoSuffix = ".mp4";
constexpr auto kDownloadFailedKey = "video_download_failed";
constexpr auto kCacheFailedKey = "video_cache_failed";

// A failed step as a person reads it: "Video download failed: <why>".
QString failureLine(const char* textKey, const QString& why)
{
    return labelledValue(L(QLatin1String(textKey)), why);
}

} // namespace

PreviewVideos::PreviewVideos(CacheFolder& folder, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_folder(folder)
    , m_scheduler(scheduler)
{
    // Registered so these types can travel through queued signal connections, as the finished
    // connection below does.
    qRegisterMetaType<DownloadTransfer::Outcome>();
    qRegisterMetaType<DownloadProgress>();
    // Entries carry no cost of their own: the limit counts entries.
    m_videoPlayerCache.setMaxCost(VideoPlayerCacheCountLimit);
    // When the cache folder is being cleared, every cached player is dropped from memory.
    connect(&m_folder, &CacheFolder::clearing, this, &PreviewVideos::releaseMemory);
}

PreviewVideos::~PreviewVideos()
{
    // Running transfers are deleted at once; their waiters are never called.
    endPreviewTransfers();
}

void PreviewVideos::releaseMemory()
{
    // Clearing deletes the heap-held shared pointers, but a player still held by a caller lives
    // until that caller lets it go.
    m_videoPlayerCache.clear();
}

QString PreviewVideos::videoKey(const QString& itemId, const QString& resolution)
{
    // Example: item 123 at resolution hd gives video_123_hd. That key indexes the player cache,
    // the failure texts and the running transfers, and it also serves as the download id.
    return QLatin1String(kVideoPrefix) + itemId + u'_' + resolution;
}

QString PreviewVideos::videoFile(const QString& itemId, const QString& resolution) const
{
    // An id or resolution that fails either check yields an empty path, which callers treat as
    // unusable, so only checked parts ever reach a file name.
    if (!DownloadAddress::isCatalogueId(itemId) || !DownloadAddress::isResolutionKey(resolution))
        return {};
    // Example: item 123 at hd gives 123_hd.mp4 in the video cache directory, without the video_
    // prefix that the key has.
    return Places::child(m_folder.videoCacheDirectory(), itemId + u'_' + resolution + QLatin1String(kVideoSuffix));
}

PreviewVideos::PlayerPtr PreviewVideos::makeLoopingPreviewPlayer(const QString& key, const QString& path)
{
    // No audio output: the preview is silent. Qt's own looping replays it from the start.
    PlayerPtr player(new QMediaPlayer, [](QMediaPlayer* p) {
        p->stop();
        p->deleteLater();
    });
    player->setLoops(QMediaPlayer::Infinite);
    player->setSource(QUrl::fromLocalFile(path));
    // The cache takes its own heap-held copy of the shared pointer at cost 1 and may evict older
    // entries. The copy returned here keeps the player alive past any eviction.
    m_videoPlayerCache.insert(key, new PlayerPtr(player), 1);
    return player;
}

PreviewVideos::PlayerPtr PreviewVideos::cachedVideoPlayer(const WallpaperItem& item, const QString& resolution)
{
    const QString key = videoKey(item.id, resolution);
    // A cache hit needs no file check; the player already points at the file.
    if (PlayerPtr* hit = m_videoPlayerCache.object(key))
        return *hit;
    const QString path = videoFile(item.id, resolution);
    // No usable path or no file on disk means no player, and the caller then downloads.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return nullptr;
    return makeLoopingPreviewPlayer(key, path);
}

void PreviewVideos::postProgress(const PreviewTransfer& transfer)
{
    DownloadStats stats;
    stats.bytesDownloaded = transfer.written;
    stats.totalBytes = transfer.expected;
    stats.startTime = transfer.startTime;
    // The speed is measured on the monotonic clock, while startTime stays a wall-clock time.
    stats.downloadSpeed = transfer.rate.bytesPerSecond(m_scheduler.monotonicMs());
    emit previewProgressUpdated(
        DownloadProgress{transfer.downloadId, DownloadProgress::fraction(transfer.written, transfer.expected), stats});
}

PreviewVideos::PreviewRequest PreviewVideos::loadVideoPreview(const QUrl& address, const WallpaperItem& item,
                                                              const QString& resolution, QObject* context,
                                                              PlayerCompletion completion)
{
    const QString key = videoKey(item.id, resolution);
    const QString downloadId = key;
    const QString target = videoFile(item.id, resolution);

    // A cached or on-disk preview calls completion before returning. It returns 0, which
    // cancelVideoPreview ignores.
    if (PlayerPtr cached = cachedVideoPlayer(item, resolution)) {
        completion(cached);
        return 0;
    }

    // Without a context the completion always runs. With one, it runs only if that object still
    // exists at the moment of delivery.
    const bool hasContext = context != nullptr;
    QPointer<QObject> contextGuard(context);
    auto deliver = [hasContext, contextGuard, completion = std::move(completion)](const PlayerPtr& player) {
        if (!hasContext || contextGuard)
            completion(player);
    };

    // A refused request stores its failure text, delivers null on a later main-thread turn and
    // returns 0.
    if (target.isEmpty() || !UrlPolicy::isFetchable(address)) {
        qCWarning(lcLibrary).noquote() << "Preview video not fetched:"
                                       << (target.isEmpty() ? "unusable item id or resolution"
                                                            : "the address is not allowed");
        m_failures.insert(key,
                          target.isEmpty() ? failureLine(kDownloadFailedKey, item.id)
                                           : L(QStringLiteral("preview_address_refused")));
        m_scheduler.runOnMain(this, [deliver] { deliver(nullptr); });
        return 0;
    }
    // A new attempt forgets any earlier failure, so failureText reads empty while the download
    // runs.
    m_failures.remove(key);

    const PreviewRequest request = m_nextPreviewRequest++;
    // The same file from the same address on its way: this request waits for it too.
    for (PreviewTransfer& running : m_previewTransfers) {
        // Only an exact match of key and address joins; the same key from another address starts
        // its own transfer.
        if (running.key == key && running.address == address) {
            running.waiting.append({request, std::move(deliver)});
            return request;
        }
    }

    const quint64 transferId = m_nextPreviewTransfer++;
    const QDateTime startTime = m_scheduler.now();
    PreviewTransfer transfer;
    transfer.key = key;
    transfer.address = address;
    transfer.target = target;
    transfer.downloadId = downloadId;
    transfer.startTime = startTime;
    transfer.rate.start(m_scheduler.monotonicMs());
    // An initial report goes out before any data arrives, so listeners can show the download
    // straight away.
    postProgress(transfer);
    transfer.waiting.append({request, std::move(deliver)});
    const QString folder = QFileInfo(target).absolutePath();
    // The answer is capped at the smaller of the folder's video limit and the preview limit.
    transfer.transfer
        = new DownloadTransfer(m_network, m_scheduler, address, folder,
                               std::min(AnswerLimits::videoBytes(folder), AnswerLimits::PreviewVideoBytes), this);
    // Signals carry the transfer id rather than a pointer. After a cancel the id is gone, so later
    // reports find nothing and are ignored.
    connect(transfer.transfer, &DownloadTransfer::progress, this, [this, transferId](qint64 written, qint64 expected) {
        previewProgressArrived(transferId, written, expected);
    });
    // Queued: the end is told in a later turn also when the transfer cannot even begin.
    connect(
        transfer.transfer, &DownloadTransfer::finished, this,
        [this, transferId](const DownloadTransfer::Outcome& outcome) { previewTransferEnded(transferId, outcome); },
        Qt::QueuedConnection);
    // The pointer is kept before the record is moved into the map.
    DownloadTransfer* started = transfer.transfer;
    m_previewTransfers.insert(transferId, std::move(transfer));
    // The transfer starts only once its record is in the map, so any signal it sends can find that
    // record.
    started->start(DownloadTransfer::Check::none);
    // At most one tick is pending at a time, and it reschedules itself while any transfer runs.
    schedulePreviewProgressTick();
    return request;
}

void PreviewVideos::cancelVideoPreview(PreviewRequest request)
{
    // 0 is what answered and refused requests return, so there is nothing to cancel.
    if (request == 0)
        return;
    for (auto transfer = m_previewTransfers.begin(); transfer != m_previewTransfers.end(); ++transfer) {
        QList<PreviewWaiter>& waiting = transfer->waiting;
        const auto waiter = std::find_if(waiting.begin(), waiting.end(),
                                         [request](const PreviewWaiter& w) { return w.request == request; });
        if (waiter == waiting.end())
            continue;
        waiting.erase(waiter);
        if (!waiting.isEmpty())
            return; // others still wait: the transfer goes on
        const quint64 transferId = transfer.key();
        const QString downloadId = transfer->downloadId;
        if (DownloadTransfer* running = transfer->transfer) {
            // Deleting it aborts its reply and lets its partial file go.
            running->disconnect(this);
            running->deleteLater();
        }
        m_previewTransfers.erase(transfer);
        qCInfo(lcLibrary).noquote() << "Preview download cancelled:" << transferId << downloadId;
        // Listeners hear a failed end, but no failure text is stored and the cancelled request's
        // completion is never called.
        emit previewFinished(downloadId, false);
        return;
    }
}

// Reports are rationed to one waiting at a time; it reads the latest figures when it runs.
void PreviewVideos::previewProgressArrived(quint64 transferId, qint64 written, qint64 expected)
{
    const auto transfer = m_previewTransfers.find(transferId);
    if (transfer == m_previewTransfers.end())
        return;
    transfer->written = written;
    transfer->expected = expected;
    // The rate takes a sample on every report, including reports whose signal is merged into one
    // already pending.
    transfer->rate.record(m_scheduler.monotonicMs(), written);
    if (transfer->progressPending)
        return;
    transfer->progressPending = true;
    // The queued call reads the latest stored figures, so many reports within one turn produce a
    // single signal.
    m_scheduler.runOnMain(this, [this, transferId] { previewProgressWaiting(transferId); });
}

void PreviewVideos::previewProgressWaiting(quint64 transferId)
{
    const auto transfer = m_previewTransfers.find(transferId);
    if (transfer == m_previewTransfers.end())
        return;
    // The flag is cleared before posting, so the next arrival queues a fresh report.
    transfer->progressPending = false;
    postProgress(*transfer);
}

void PreviewVideos::schedulePreviewProgressTick()
{
    if (m_previewTickScheduled)
        return;
    m_previewTickScheduled = true;
    m_scheduler.runLater(PreviewProgressInterval, this, [this] {
        m_previewTickScheduled = false;
        // The time goes on while nothing arrives: the speed since the start falls.
        bool running = false;
        for (const PreviewTransfer& transfer : std::as_const(m_previewTransfers)) {
            // A transfer whose file is being put in place has no transfer object and gets no
            // ticks.
            if (!transfer.transfer)
                continue;
            running = true;
            postProgress(transfer);
        }
        // The tick stops once nothing is downloading, and the next started transfer schedules it
        // again.
        if (running)
            schedulePreviewProgressTick();
    });
}

void PreviewVideos::previewTransferEnded(quint64 transferId, const DownloadTransfer::Outcome& outcome)
{
    // A cancelled transfer is no longer known: whatever it reports is dropped.
    const auto transfer = m_previewTransfers.find(transferId);
    if (transfer == m_previewTransfers.end())
        return;
    // The transfer object is released whatever the outcome. A null transfer pointer then marks the
    // placing stage for the tick and for cancel.
    if (transfer->transfer) {
        transfer->transfer->deleteLater();
        transfer->transfer = nullptr;
    }
    if (outcome.failure != DownloadTransfer::Failure::None) {
        // The failure text comes from the download queue's shared message builder.
        endPreviewTransfer(transferId, false, DownloadQueue::downloadErrorMessage(outcome, true));
        return;
    }
    // The whole file is put in place on a worker, replacing an older one only now.
    const QString temporary = outcome.filePath;
    const QString target = transfer->target;
    m_scheduler.runInBackground(
        this,
        [temporary, target]() -> std::optional<QString> {
            // A zero-byte download is deleted and reported with a fixed marker instead of being
            // put in place.
            if (QFileInfo(temporary).size() == 0) {
                QFile::remove(temporary);
                return QStringLiteral("empty answer");
            }
            std::error_code error;
            std::filesystem::rename(temporary.toStdString(), target.toStdString(), error);
            if (!error)
                return std::nullopt;
            // A failed rename deletes the temporary file and passes the system's message on.
            QFile::remove(temporary);
            return QString::fromStdString(error.message());
        },
        [this, transferId](std::optional<QString> error) { previewFilePlaced(transferId, error); });
}

void PreviewVideos::previewFilePlaced(quint64 transferId, const std::optional<QString>& error)
{
    // No error means success. The worker's "empty answer" marker selects the download-failed
    // wording, and any other message selects the cache-failed wording.
    if (!error) {
        m_folder.noteChange();
        endPreviewTransfer(transferId, true, {});
    } else if (*error == u"empty answer")
        endPreviewTransfer(transferId, false, failureLine(kDownloadFailedKey, *error));
    else
        endPreviewTransfer(transferId, false, failureLine(kCacheFailedKey, *error));
}

QString PreviewVideos::failureText(const WallpaperItem& item, const QString& resolution) const
{
    // Empty unless the last attempt for this item and resolution failed and no new attempt has
    // started since.
    return m_failures.value(videoKey(item.id, resolution));
}

void PreviewVideos::endPreviewTransfer(quint64 transferId, bool success, const QString& failure)
{
    // Cancelled while its file was put in place: the file stays for a later request.
    if (!m_previewTransfers.contains(transferId))
        return;
    // Taken first: a completion may ask for the same preview again.
    const PreviewTransfer transfer = m_previewTransfers.take(transferId);
    PlayerPtr player;
    if (success) {
        // On success the player is built and cached before any waiter runs, so a completion that
        // asks again gets the cached player.
        player = makeLoopingPreviewPlayer(transfer.key, transfer.target);
    } else {
        qCWarning(lcLibrary).noquote() << "Preview video" << transfer.downloadId << "not kept:" << failure;
        m_failures.insert(transfer.key, failure);
    }
    emit previewFinished(transfer.downloadId, success);
    // Every waiter receives the same player, or null on failure, and each one still checks its own
    // context.
    for (const PreviewWaiter& waiter : transfer.waiting)
        waiter.deliver(player);
}

void PreviewVideos::endPreviewTransfers()
{
    // Each transfer aborts its reply, which the cache's network still owns.
    for (PreviewTransfer& transfer : m_previewTransfers)
        delete transfer.transfer;
    // Waiters of the removed transfers are dropped without being called.
    m_previewTransfers.clear();
}

} // namespace muralis
