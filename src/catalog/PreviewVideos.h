#pragma once

#include "catalog/DownloadTransfer.h"
#include "catalog/WallpaperItem.h"
#include "core/DownloadStats.h"
#include "core/TransferRate.h"

#include <QCache>
#include <QDateTime>
#include <QHash>
#include <QMediaPlayer>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

namespace muralis {

class CacheFolder;
class Scheduler;

// The looping preview videos of catalogue items: ready players in memory and files
// in the cache folder's "Videos", which it downloads there, telling their progress
// and end through typed signals.
class PreviewVideos final : public QObject {
    Q_OBJECT
public:
    static constexpr int VideoPlayerCacheCountLimit = 20;
    // While a preview video downloads, its progress (time spent, speed, time left) is
    // told this often, also when nothing arrives.
    static constexpr std::chrono::milliseconds PreviewProgressInterval{1000};

    using PlayerPtr = std::shared_ptr<QMediaPlayer>;
    using PlayerCompletion = std::function<void(PlayerPtr)>;

    // Keeps its files in `folder`'s video folder, and lets go of its players when the
    // folder is cleared.
    PreviewVideos(CacheFolder& folder, Scheduler& scheduler, QObject* parent = nullptr);
    ~PreviewVideos() override;

    // The memory key and the file of an item's preview at a resolution key ("video_"
    // followed by the item id, "_" and the key). The path is empty for an item id
    // that is not "photo_<digits>" or "video_<digits>", or a resolution that is not
    // one of the shared resolution keys: such a preview is kept in memory at most.
    static QString videoKey(const QString& itemId, const QString& resolution);
    QString videoFile(const QString& itemId, const QString& resolution) const;

    // The shared, muted, looping player of the item's preview from memory or its
    // file; null when neither exists. Main thread.
    PlayerPtr cachedVideoPlayer(const WallpaperItem& item, const QString& resolution);
    // Names one call of loadVideoPreview() that waits for a download; 0 names none.
    using PreviewRequest = quint64;
    // Gives the preview player from the cache (before returning), or downloads
    // `address` into the cache with progress and gives a player for it later on the
    // main thread; null when the download failed. A call for the same item, size and
    // address while its download runs waits for that download. Returns the request
    // while it waits for a download, else 0. Main thread.
    PreviewRequest loadVideoPreview(const QUrl& address, const WallpaperItem& item, const QString& resolution,
                                    QObject* context, PlayerCompletion completion);
    // The caller of `request` waits no more: its completion is dropped. When no other
    // request waits for the same download, the download ends: its partial file goes,
    // its progress reports stop and previewFinished() tells its end. Nothing happens
    // for a request that was answered already or for 0. Main thread.
    void cancelVideoPreview(PreviewRequest request);
    // Why the last download of the item's preview at `resolution` gave no player, as a
    // person reads it; empty when it did not fail (or runs again). Main thread.
    QString failureText(const WallpaperItem& item, const QString& resolution) const;
    // Whether a preview download runs (its partial file is in the cache folder).
    bool isDownloading() const { return !m_previewTransfers.isEmpty(); }

    // Lets go of the players kept in memory; the files stay. Main thread.
    void releaseMemory();

signals:
    // A preview video's download stands here (0 as it starts, then as bytes arrive); its
    // id is "video_<item id>_<resolution>". On the main thread.
    void previewProgressUpdated(const muralis::DownloadProgress& progress);
    // A preview video's download ended: its file is in the cache, or it failed or
    // nobody waits for it any more. On the main thread, once per download begun.
    void previewFinished(const QString& downloadId, bool success);

private:
    // A preview transfer under way, with the requests waiting for it.
    struct PreviewWaiter {
        PreviewRequest request = 0;
        PlayerCompletion deliver;
    };
    struct PreviewTransfer {
        QString key;
        QUrl address;
        QString target;
        QString downloadId;
        QDateTime startTime;
        QList<PreviewWaiter> waiting;
        DownloadTransfer* transfer = nullptr; // gone once its file is being put in place
        qint64 written = 0;
        qint64 expected = -1;
        TransferRate rate;            // the speed, as the library's downloads tell theirs
        bool progressPending = false; // a report is queued and reads the latest figures
    };

    PlayerPtr makeLoopingPreviewPlayer(const QString& key, const QString& path);
    void postProgress(const PreviewTransfer& transfer);
    // The reports of a preview transfer.
    void previewProgressArrived(quint64 transferId, qint64 written, qint64 expected);
    void previewProgressWaiting(quint64 transferId);
    void schedulePreviewProgressTick();
    void previewTransferEnded(quint64 transferId, const DownloadTransfer::Outcome& outcome);
    void previewFilePlaced(quint64 transferId, const std::optional<QString>& error);
    // `failure`: what a person is told of a failed download.
    void endPreviewTransfer(quint64 transferId, bool success, const QString& failure);
    // Ends the downloads still running (at destruction).
    void endPreviewTransfers();

    CacheFolder& m_folder;
    Scheduler& m_scheduler;
    QNetworkAccessManager m_network;
    QCache<QString, PlayerPtr> m_videoPlayerCache;      // main thread only
    QHash<quint64, PreviewTransfer> m_previewTransfers; // main thread only
    QHash<QString, QString> m_failures;                 // by video key, main thread only
    bool m_previewTickScheduled = false;
    quint64 m_nextPreviewTransfer = 1;
    PreviewRequest m_nextPreviewRequest = 1;
};

} // namespace muralis
