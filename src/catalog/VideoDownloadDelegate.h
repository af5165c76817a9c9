#pragma once

#include "core/DownloadStats.h"

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QSaveFile>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;

namespace muralis {

// One preview-video download. It lives on the cache's transfer thread, streams the
// answer into a temporary file beside the target and puts it in place only when the
// whole answer arrived with a 2xx status, so a failed download never leaves a
// broken video behind and never removes an older one.
class VideoDownloadDelegate final : public QObject {
    Q_OBJECT
public:
    // How far the transfer got; read on the main thread, written on the transfer thread.
    struct ProgressState {
        QMutex mutex;
        qint64 written = 0;
        qint64 expected = -1;
        bool postPending = false;
    };

    struct Outcome {
        bool success = false;
        QString failedStepKey; // "video_download_failed" or "video_cache_failed"
        QString detail;        // for the log line
    };

    // Called on the transfer thread when a new progress report is waiting in the state
    // and no earlier one is still waiting to be posted.
    using ProgressReady = std::function<void()>;
    // Called once on the transfer thread when the download ended.
    using Finished = std::function<void(const Outcome&)>;

    // `network` lives on the transfer thread and outlives the delegate; `progress` is
    // shared with the thread that reads the reports.
    VideoDownloadDelegate(QNetworkAccessManager& network, QUrl address, QString targetPath, ProgressReady progressReady,
                          Finished finished,
                          std::shared_ptr<ProgressState> progress = std::make_shared<ProgressState>());
    ~VideoDownloadDelegate() override;

    std::shared_ptr<ProgressState> progressState() const { return m_progress; }

    // Progress (0 to 1; 0 while the size is unknown) and statistics of one report:
    // `written` bytes of `expected` (negative or 0 when unknown) since `start`.
    static std::pair<double, DownloadStats> reportProgress(qint64 written, qint64 expected, const QDateTime& start,
                                                           const QDateTime& now);

    // Starts the transfer; call on the transfer thread.
    Q_INVOKABLE void start();

private:
    void onReadyRead();
    void onProgress(qint64 received, qint64 total);
    void onFinished();
    void finish(const Outcome& outcome);
    bool statusIsSuccess() const;

    QUrl m_address;
    QString m_targetPath;
    ProgressReady m_progressReady;
    Finished m_finished;
    std::shared_ptr<ProgressState> m_progress;
    QNetworkAccessManager& m_network;
    QNetworkReply* m_reply = nullptr;
    std::unique_ptr<QSaveFile> m_file;
    qint64 m_bytesStored = 0;
    qint64 m_lastReceived = -1;
    qint64 m_lastTotal = -1;
    bool m_writeFailed = false;
    bool m_done = false;
};

} // namespace muralis
