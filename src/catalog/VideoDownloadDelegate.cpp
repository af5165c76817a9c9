/*
 * Streams one preview video to disk and reports how it went. start() opens a QSaveFile and only
 * then issues the GET. Each readyRead drains the reply and appends the chunk to the file while the
 * status is 2xx and no write has failed. Progress goes into the shared ProgressState under its
 * mutex, and onFinished drains the last bytes, classifies the answer and hands an Outcome to
 * finish(). finish() reports exactly once and schedules the delegate's own deletion.
 */
#include "catalog/VideoDownloadDelegate.h"

#include "catalog/HttpFetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace muralis {

namespace {
// Without any data for this long the transfer gives up.
constexpr int kIdleTimeoutMs = 60'000;
// The two values of Outcome::failedStepKey: the network or server failed, or the local file could
// not be opened or written.
constexpr auto kDownloadFailedKey = "video_download_failed";
constexpr auto kCacheFailedKey = "video_cache_failed";
} // namespace

VideoDownloadDelegate::VideoDownloadDelegate(QNetworkAccessManager& network, QUrl address, QString targetPath,
                                             ProgressReady progressReady, Finished finished,
                                             std::shared_ptr<ProgressState> progress)
    : m_address(std::move(address))
    , m_targetPath(std::move(targetPath))
    , m_progressReady(std::move(progressReady))
    , m_finished(std::move(finished))
    , m_progress(std::move(progress))
    , m_network(network)
{}

// Disconnecting first keeps a late signal from reaching a half-destroyed object; cancelWriting
// discards the temporary file so the target stays as it was.
VideoDownloadDelegate::~VideoDownloadDelegate()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater(); // the shared network would keep it otherwise
    }
    if (m_file)
        m_file->cancelWriting();
}

// For example, 500 of 2000 bytes after 4 seconds gives progress 0.25 and a speed of 125 bytes per
// second; an unknown size (expected 0 or -1) gives progress 0.
std::pair<double, DownloadStats> VideoDownloadDelegate::reportProgress(qint64 written, qint64 expected,
                                                                       const QDateTime& start, const QDateTime& now)
{
    DownloadStats stats;
    stats.bytesDownloaded = written;
    stats.totalBytes = expected;
    stats.startTime = start;
    const double seconds = double(start.msecsTo(now)) / 1000.0;
    stats.downloadSpeed = written >= 1 && seconds > 0 ? double(written) / seconds : 0.0;
    const double progress = expected >= 1 ? std::clamp(double(written) / double(expected), 0.0, 1.0) : 0.0;
    return {progress, stats};
}

// The file is opened before any request, so a disk problem fails at once with the cache key and no
// network traffic; finish() then deletes the delegate.
void VideoDownloadDelegate::start()
{
    m_file = std::make_unique<QSaveFile>(m_targetPath);
    if (!m_file->open(QIODevice::WriteOnly)) {
        finish({false, QLatin1String(kCacheFailedKey), m_file->errorString()});
        return;
    }
    QNetworkRequest request(m_address);
    // An idle limit, not a total one: a long download keeps going as long as data keeps arriving.
    request.setTransferTimeout(kIdleTimeoutMs);
    m_reply = m_network.get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &VideoDownloadDelegate::onReadyRead);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &VideoDownloadDelegate::onProgress);
    connect(m_reply, &QNetworkReply::finished, this, &VideoDownloadDelegate::onFinished);
}

// A reply with no HTTP status yet reads as 0 and counts as failure.
bool VideoDownloadDelegate::statusIsSuccess() const
{
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status < 300;
}

void VideoDownloadDelegate::onReadyRead()
{
    // The buffer is drained on every call, even when the chunk is dropped, so an error body never
    // piles up in the reply.
    const QByteArray chunk = m_reply->readAll();
    // An error page is never stored; its body is read and dropped.
    if (m_writeFailed || !statusIsSuccess())
        return;
    // A short write stops all further writes; onFinished then reports a cache failure instead of
    // committing a partial file.
    if (m_file->write(chunk) != chunk.size())
        m_writeFailed = true;
    else
        m_bytesStored += chunk.size();
}

void VideoDownloadDelegate::onProgress(qint64 received, qint64 total)
{
    // Repeated reports with the same figures are skipped.
    if (received == m_lastReceived && total == m_lastTotal)
        return; // no news
    m_lastReceived = received;
    m_lastTotal = total;
    bool notify = false;
    {
        QMutexLocker lock(&m_progress->mutex);
        m_progress->written = received;
        m_progress->expected = total;
        // Notifies only when no report is already waiting, so a burst of progress signals
        // collapses into one callback; the reader sees the newest figures.
        if (!m_progress->postPending) {
            m_progress->postPending = true;
            notify = true;
        }
    }
    if (notify && m_progressReady)
        m_progressReady();
}

void VideoDownloadDelegate::onFinished()
{
    // The last chunks may still sit in the reply; they must be written before the file is judged.
    onReadyRead(); // whatever is still buffered
    const HttpResult result = HttpFetch::classify(m_reply, false);
    // deleteLater because this runs inside a signal of the reply; clearing m_reply keeps the
    // destructor from aborting it.
    m_reply->deleteLater();
    m_reply = nullptr;

    if (result.outcome != HttpResult::Outcome::ok) {
        finish({false, QLatin1String(kDownloadFailedKey), result.errorText});
        return;
    }
    // A successful answer with no stored bytes is a failed download rather than an empty committed
    // video.
    if (m_bytesStored == 0) {
        finish({false, QLatin1String(kDownloadFailedKey), QStringLiteral("empty answer")});
        return;
    }
    // commit() is the only point where the target is replaced, and only after every check above
    // passed.
    if (m_writeFailed || !m_file->commit()) {
        finish({false, QLatin1String(kCacheFailedKey), m_file->errorString()});
        return;
    }
    finish({true, {}, {}});
}

void VideoDownloadDelegate::finish(const Outcome& outcome)
{
    // Guards against a second report, so m_finished runs at most once per delegate.
    if (m_done)
        return;
    m_done = true;
    if (!outcome.success && m_file)
        m_file->cancelWriting();
    m_file.reset();
    if (m_finished)
        m_finished(outcome);
    deleteLater();
}

} // namespace muralis
