// The media cache's preview videos: the shared looping players and the downloads
// that fill the cache, run on a thread of their own.
#include "catalog/CacheManager.h"

#include "catalog/UrlPolicy.h"
#include "catalog/VideoDownloadDelegate.h"
#include "core/DownloadStats.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "core/NotificationNames.h"
#include "platform/NotificationCenter.h"
#include "platform/ThreadSanitizer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

#include <algorithm>

#include <deque>
#include <mutex>
#include <vector>

namespace muralis {

namespace {

constexpr auto kDownloadNoticePrefix = "download_";
constexpr auto kDownloadingPreviewKey = "downloading_video_preview";

void logLine(const QString& textKey, const QString& detail)
{
    qInfo().noquote() << L(textKey) + QStringLiteral(": ") + detail;
}

} // namespace

// The parent of the preview downloads on the transfer thread: it makes and starts
// each download there, and ends the ones no one waits for, from requests handed over
// under a standard mutex (only a wake-up call goes through Qt's event queue). At the
// end it ends the downloads still running and hands itself back to the main thread.
class CacheManager::TransferRoot final : public QObject {
    Q_OBJECT
public:
    struct Start {
        quint64 transferId = 0;
        QUrl address;
        QString target;
        VideoDownloadDelegate::ProgressReady progressReady;
        VideoDownloadDelegate::Finished finished;
        std::shared_ptr<VideoDownloadDelegate::ProgressState> progress;
    };

    TransferRoot() : m_network(new QNetworkAccessManager(this)) {}

    // Any thread.
    void start(Start request)
    {
        {
            std::lock_guard lock(m_mutex);
            m_starts.push_back(std::move(request));
        }
        QMetaObject::invokeMethod(this, "takeRequests", Qt::QueuedConnection);
    }

    // Ends the transfer: its reply is aborted and its partial file removed; it reports
    // nothing more. Any thread.
    void cancel(quint64 transferId)
    {
        {
            std::lock_guard lock(m_mutex);
            m_cancels.push_back(transferId);
        }
        QMetaObject::invokeMethod(this, "takeRequests", Qt::QueuedConnection);
    }

    Q_INVOKABLE void takeRequests()
    {
        std::deque<Start> starts;
        std::vector<quint64> cancels;
        {
            std::lock_guard lock(m_mutex);
            starts.swap(m_starts);
            cancels.swap(m_cancels);
        }
        const auto cancelled
            = [&cancels](quint64 id) { return std::find(cancels.cbegin(), cancels.cend(), id) != cancels.cend(); };
        for (Start& request : starts) {
            if (cancelled(request.transferId))
                continue; // ended before it began
            auto* delegate = new VideoDownloadDelegate(*m_network, request.address, request.target,
                                                       std::move(request.progressReady), std::move(request.finished),
                                                       std::move(request.progress));
            delegate->setParent(this);
            const quint64 id = request.transferId;
            m_running.insert(id, delegate);
            connect(delegate, &QObject::destroyed, this, [this, id] { m_running.remove(id); });
            delegate->start();
        }
        for (quint64 id : cancels)
            delete m_running.take(id); // a download that ended already is gone from the list
    }

    Q_INVOKABLE void endTransfers()
    {
        // The downloads go first: each one ends its reply, which the network still owns.
        qDeleteAll(findChildren<VideoDownloadDelegate*>(Qt::FindDirectChildrenOnly));
        m_running.clear();
        moveToThread(QCoreApplication::instance()->thread());
        ThreadSanitizer::handOver(this);
    }

private:
    QNetworkAccessManager* m_network; // one for every preview download, on this thread
    std::mutex m_mutex;
    std::deque<Start> m_starts;
    std::vector<quint64> m_cancels;
    QHash<quint64, VideoDownloadDelegate*> m_running; // on this thread
};

CacheManager::PlayerPtr CacheManager::makeLoopingPreviewPlayer(const QString& key, const QString& path)
{
    // No audio output: the preview is silent. Qt's own looping replays it from the start.
    PlayerPtr player(new QMediaPlayer, [](QMediaPlayer* p) {
        p->stop();
        p->deleteLater();
    });
    player->setLoops(QMediaPlayer::Infinite);
    player->setSource(QUrl::fromLocalFile(path));
    m_videoPlayerCache.insert(key, new PlayerPtr(player), 1);
    return player;
}

CacheManager::PlayerPtr CacheManager::cachedVideoPlayer(const WallpaperItem& item, const QString& resolution)
{
    const QString key = videoKey(item.id, resolution);
    if (PlayerPtr* hit = m_videoPlayerCache.object(key))
        return *hit;
    const QString path = videoFile(item.id, resolution);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return nullptr;
    return makeLoopingPreviewPlayer(key, path);
}

QThread* CacheManager::transferThread()
{
    if (!m_transferThread) {
        m_transferThread = new QThread;
        m_transferThread->setObjectName(QStringLiteral("CacheTransfers"));
        // The root and its network move to the thread before it starts.
        m_transferRoot = new TransferRoot;
        m_transferRoot->moveToThread(m_transferThread);
        m_transferThread->start();
    }
    return m_transferThread;
}

void CacheManager::postProgress(const QString& downloadId, const QDateTime& startTime, qint64 written, qint64 expected)
{
    const auto [progress, stats]
        = VideoDownloadDelegate::reportProgress(written, expected, startTime, m_scheduler.now());
    m_notices.updateDownloadProgress(downloadId, progress, stats);
    m_center.post(NotificationNames::downloadProgressUpdated, {},
                  {{UserInfoKeys::wallpaperId, downloadId},
                   {UserInfoKeys::progress, progress},
                   {UserInfoKeys::downloadStats, QVariant::fromValue(stats)}});
}

CacheManager::PreviewRequest CacheManager::loadVideoPreview(const QUrl& address, const WallpaperItem& item,
                                                            const QString& resolution, QObject* context,
                                                            PlayerCompletion completion)
{
    const QString key = videoKey(item.id, resolution);
    const QString downloadId = key;
    const QString target = videoFile(item.id, resolution);

    if (PlayerPtr cached = cachedVideoPlayer(item, resolution)) {
        completion(cached);
        return 0;
    }

    const bool hasContext = context != nullptr;
    QPointer<QObject> contextGuard(context);
    auto deliver = [hasContext, contextGuard, completion = std::move(completion)](const PlayerPtr& player) {
        if (!hasContext || contextGuard)
            completion(player);
    };

    if (target.isEmpty() || !UrlPolicy::isFetchable(address)) {
        logLine(QStringLiteral("video_download_failed"),
                target.isEmpty() ? QStringLiteral("unusable item id or resolution")
                                 : QStringLiteral("refused address"));
        m_scheduler.runOnMain(this, [deliver] { deliver(nullptr); });
        return 0;
    }

    const PreviewRequest request = m_nextPreviewRequest++;
    // The same file from the same address on its way: this request waits for it too.
    for (PreviewTransfer& running : m_previewTransfers) {
        if (running.key == key && running.address == address) {
            running.waiting.append({request, std::move(deliver)});
            return request;
        }
    }

    const quint64 transferId = m_nextPreviewTransfer++;
    const QString noticeKey = QLatin1String(kDownloadNoticePrefix) + downloadId;
    const QString message = L(QLatin1String(kDownloadingPreviewKey));
    m_scheduler.runOnMain(this, [this, transferId, noticeKey, message] {
        // Not for a transfer that was cancelled in the meantime.
        if (m_previewTransfers.contains(transferId))
            m_notices.showDownloading(noticeKey, message, 0.0);
    });

    const QDateTime startTime = m_scheduler.now();
    DownloadStats initial;
    initial.startTime = startTime;
    m_center.post(NotificationNames::downloadProgressUpdated, {},
                  {{UserInfoKeys::wallpaperId, downloadId},
                   {UserInfoKeys::progress, 0.0},
                   {UserInfoKeys::downloadStats, QVariant::fromValue(initial)}});

    // What the main thread needs when the transfer reports; the transfer thread only
    // names the transfer. Its reports are queued calls on this object, which outlives
    // every transfer (the destructor ends them first).
    CacheManager* cache = this;
    auto progressReady = [cache, transferId] {
        QMetaObject::invokeMethod(cache, "previewProgressWaiting", Qt::QueuedConnection, Q_ARG(quint64, transferId));
    };
    auto finished = [cache, transferId](const VideoDownloadDelegate::Outcome& outcome) {
        QMetaObject::invokeMethod(cache, "previewTransferEnded", Qt::QueuedConnection, Q_ARG(quint64, transferId),
                                  Q_ARG(bool, outcome.success), Q_ARG(QString, outcome.failedStepKey),
                                  Q_ARG(QString, outcome.detail));
    };

    auto progress = std::make_shared<VideoDownloadDelegate::ProgressState>();
    PreviewTransfer transfer{key, address, target, downloadId, startTime, {}, progress};
    transfer.waiting.append({request, std::move(deliver)});
    m_previewTransfers.insert(transferId, std::move(transfer));
    transferThread();
    m_transferRoot->start({transferId, address, target, progressReady, finished, progress});
    return request;
}

void CacheManager::cancelVideoPreview(PreviewRequest request)
{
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
        m_previewTransfers.erase(transfer);
        m_transferRoot->cancel(transferId);
        m_notices.hideDownloading(downloadId);
        qInfo().noquote() << "[CacheManager] Preview download cancelled:" << downloadId;
        return;
    }
}

void CacheManager::previewProgressWaiting(quint64 transferId)
{
    const auto transfer = m_previewTransfers.constFind(transferId);
    if (transfer == m_previewTransfers.constEnd())
        return;
    qint64 written = 0;
    qint64 expected = -1;
    {
        QMutexLocker lock(&transfer->progress->mutex);
        written = transfer->progress->written;
        expected = transfer->progress->expected;
        transfer->progress->postPending = false;
    }
    postProgress(transfer->downloadId, transfer->startTime, written, expected);
}

void CacheManager::previewTransferEnded(quint64 transferId, bool success, const QString& failedStepKey,
                                        const QString& detail)
{
    // A cancelled transfer is no longer known: whatever it reports is dropped.
    if (!m_previewTransfers.contains(transferId))
        return;
    // Taken first: a completion may ask for the same preview again.
    const PreviewTransfer transfer = m_previewTransfers.take(transferId);
    PlayerPtr player;
    if (success)
        player = makeLoopingPreviewPlayer(transfer.key, transfer.target);
    else
        logLine(failedStepKey, detail);
    m_notices.hideDownloading(transfer.downloadId);
    for (const PreviewWaiter& waiter : transfer.waiting)
        waiter.deliver(player);
}

void CacheManager::endTransferThread()
{
    if (m_transferThread) {
        // End the downloads still running before their thread goes.
        // The downloads go first: each one ends its reply, which the network still owns.
        QMetaObject::invokeMethod(m_transferRoot, "endTransfers", Qt::BlockingQueuedConnection);
        m_transferThread->quit();
        m_transferThread->wait();
        ThreadSanitizer::takeOver(m_transferRoot);
        delete m_transferRoot; // handed back to this thread by endTransfers
        delete m_transferThread;
    }
}

} // namespace muralis

#include "CacheManagerPreviews.moc"
