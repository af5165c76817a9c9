#include "catalog/DownloadTransfer.h"

#include "base/LogCategories.h"
#include "catalog/DownloadJournal.h"
#include "catalog/HttpFetch.h"
#include "core/FileProblemText.h"
#include "platform/Scheduler.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>

#include <atomic>
#include <deque>

namespace muralis {

namespace {
// The failed file's error as a person is told it (a full disk in their language).
QString fileErrorText(const QFileDevice& file)
{
    return fileProblemText(FileProblem::of(file, QFileInfo(file.fileName()).absolutePath()));
}

std::atomic<quint64> s_nextSerial{1};

int statusOf(const QNetworkReply* reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

// More hops than any real address takes: a loop.
constexpr int kMaxRedirects = 10;

bool isRedirectStatus(int status)
{
    return status >= 300 && status <= 399 && status != 304;
}

// A failure of the redirects themselves, told apart from every other transport error.
DownloadTransfer::Failure redirectFailure(const QNetworkReply* reply)
{
    switch (reply->error()) {
    case QNetworkReply::TooManyRedirectsError:
        return DownloadTransfer::Failure::TooManyRedirects;
    case QNetworkReply::InsecureRedirectError:
        return DownloadTransfer::Failure::RedirectRefused;
    default:
        // A redirect Qt would not follow (to a local file) ends as the redirect's own status.
        return isRedirectStatus(statusOf(reply)) ? DownloadTransfer::Failure::RedirectRefused
                                                 : DownloadTransfer::Failure::None;
    }
}

// Redirects are followed only when each new address passes the fetch policy; the
// transfer's own limit counts the bytes as they are written.
QNetworkRequest requestFor(const QUrl& url)
{
    return HttpFetch::request(url);
}
} // namespace

// The file a transfer writes into. Its steps (writes, then closing or removing) run
// one after the other on the scheduler's workers, in the order they were queued;
// each running step holds the file, so it stays until the last one has run.
struct DownloadTransfer::PartialFile {
    using Step = std::function<void(PartialFile&)>;

    PartialFile(Scheduler& workers, const QString& templateName) : scheduler(workers), file(templateName) {}

    static void post(const std::shared_ptr<PartialFile>& partial, Step step)
    {
        {
            QMutexLocker lock(&partial->mutex);
            partial->steps.push_back(std::move(step));
            if (partial->running)
                return;
            partial->running = true;
        }
        partial->scheduler.runInBackground([partial] { partial->drain(); });
    }

    void drain()
    {
        for (;;) {
            Step step;
            {
                QMutexLocker lock(&mutex);
                if (steps.empty()) {
                    running = false;
                    return;
                }
                step = std::move(steps.front());
                steps.pop_front();
            }
            step(*this);
        }
    }

    void fail(const QString& why)
    {
        QMutexLocker lock(&mutex);
        if (error.isEmpty())
            error = why;
    }

    bool failed()
    {
        QMutexLocker lock(&mutex);
        return !error.isEmpty();
    }

    // Notes the file in the journal (a step, before any write).
    void note()
    {
        if (!journal || journal->add({file.fileName()}))
            return;
        {
            QMutexLocker lock(&mutex);
            notNoted = true;
        }
        fail(QStringLiteral("the journal of downloads cannot be written"));
    }

    // Removes the file, and its entry from the journal.
    void discard()
    {
        const QString name = file.fileName();
        file.remove();
        if (journal)
            journal->remove({name});
    }

    Scheduler& scheduler;
    QTemporaryFile file; // used by the steps only, once opened
    std::shared_ptr<DownloadJournal> journal;
    QMutex mutex;
    std::deque<Step> steps;
    bool running = false;
    QString error;         // the first failed write
    bool notNoted = false; // the journal could not note the file
};

QString DownloadTransfer::partialFilePattern()
{
    return QString::fromLatin1(PartialFileTemplate).replace(QLatin1String("XXXXXX"), QLatin1String("*"));
}

DownloadTransfer::DownloadTransfer(QNetworkAccessManager& network, Scheduler& scheduler, QUrl url, QString folder,
                                   qint64 maxBytes, QObject* parent)
    : QObject(parent)
    , m_network(network)
    , m_scheduler(scheduler)
    , m_url(std::move(url))
    , m_folder(std::move(folder))
    , m_maxBytes(maxBytes)
    , m_serial(s_nextSerial++)
{}

DownloadTransfer::~DownloadTransfer()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    // The partial file goes after the writes still queued, and leaves the journal.
    if (m_file)
        PartialFile::post(std::exchange(m_file, nullptr), [](PartialFile& partial) { partial.discard(); });
}

void DownloadTransfer::watchRedirects(QNetworkReply* reply)
{
    // The addresses of this chain of redirects: one seen again is a loop.
    auto visited = std::make_shared<QList<QUrl>>(QList<QUrl>{reply->url()});
    connect(reply, &QNetworkReply::redirected, this, [this, reply, visited](const QUrl& target) {
        if (visited->contains(target) || visited->size() > kMaxRedirects) {
            qCWarning(lcLibrary).noquote() << "Too many redirects, the last to" << target.toString(QUrl::RemoveQuery);
            m_abortReason = Failure::TooManyRedirects;
            reply->abort();
            return;
        }
        visited->append(target);
        // The one rule of every fetch: the same origin, and an address that may be fetched.
        if (HttpFetch::allowsRedirect(m_url, target)) {
            emit reply->redirectAllowed();
            return;
        }
        qCWarning(lcLibrary).noquote() << "Refusing a redirect to" << target.toString(QUrl::RemoveQuery);
        m_abortReason = Failure::RedirectRefused;
        reply->abort();
    });
}

bool DownloadTransfer::announcesTooMuch(const QNetworkReply* reply) const
{
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    return announced.isValid() && announced.toLongLong() > m_maxBytes;
}

void DownloadTransfer::start(Check check)
{
    if (check == Check::none) {
        startTransfer();
        return;
    }
    QNetworkRequest request = requestFor(m_url);
    request.setTransferTimeout(0);
    m_reply = m_network.head(request);
    watchRedirects(m_reply);
    connect(m_reply, &QNetworkReply::finished, this, &DownloadTransfer::onCheckFinished);
    QPointer<QNetworkReply> reply = m_reply;
    m_scheduler.runLater(CheckTimeout, this, [this, reply] {
        if (reply && reply == m_reply && reply->isRunning()) {
            m_abortReason = Failure::Timeout;
            reply->abort();
        }
    });
}

void DownloadTransfer::onCheckFinished()
{
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    if (m_abortReason == Failure::RedirectRefused || m_abortReason == Failure::TooManyRedirects
        || m_abortReason == Failure::TooLarge) {
        qCWarning(lcLibrary).noquote() << "The download's address check failed:" << reply->errorString();
        fail(m_abortReason, {}, m_abortStatus);
        return;
    }
    if (const Failure redirect = redirectFailure(reply); redirect != Failure::None) {
        qCWarning(lcLibrary).noquote() << "The download's address check failed:" << reply->errorString();
        fail(redirect);
        return;
    }
    // The status decides first: Qt reports 4xx and 5xx as reply errors too.
    const int status = statusOf(reply);
    if (status == 0) {
        const QString detail
            = m_abortReason == Failure::Timeout ? QStringLiteral("The request timed out.") : reply->errorString();
        qCWarning(lcLibrary).noquote() << "The download's address check failed:" << detail;
        fail(Failure::CheckUnreachable, detail);
        return;
    }
    qCDebug(lcLibrary).noquote() << "The download's address check answered with status" << status;
    if (status > 399) {
        qCWarning(lcLibrary).noquote() << "The server refused the download with status" << status;
        fail(Failure::CheckStatus, {}, status);
        return;
    }
    if (announcesTooMuch(reply)) {
        qCWarning(lcLibrary).noquote() << "The answer announces more than" << m_maxBytes << "bytes";
        fail(Failure::TooLarge);
        return;
    }
    m_abortReason = Failure::None;
    startTransfer();
}

void DownloadTransfer::startTransfer()
{
    QDir().mkpath(m_folder);
    auto partial
        = std::make_shared<PartialFile>(m_scheduler, QDir(m_folder).filePath(QString::fromLatin1(PartialFileTemplate)));
    if (!partial->file.open()) {
        fail(Failure::Other, fileErrorText(partial->file));
        return;
    }
    partial->journal = m_journal;
    m_file = std::move(partial);
    if (m_journal)
        PartialFile::post(m_file, [](PartialFile& file) { file.note(); });
    m_received = 0;
    QNetworkRequest request = requestFor(m_url);
    request.setTransferTimeout(0); // our own idle timer watches the transfer
    m_reply = m_network.get(request);
    watchRedirects(m_reply);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        // Asked for as it is: a compressed body would inflate here, before the limit counts it.
        if (m_reply && m_abortReason == Failure::None && HttpFetch::isCompressed(m_reply)) {
            qCWarning(lcLibrary).noquote()
                << "Transfer" << m_serial << "refused: a compressed answer, which was not asked for";
            m_abortReason = Failure::Compressed;
            m_reply->abort();
            return;
        }
        const int status = m_reply ? statusOf(m_reply) : 0;
        if (m_reply && m_abortReason == Failure::None && status >= 200 && status <= 299 && announcesTooMuch(m_reply)) {
            qCWarning(lcLibrary).noquote() << "The answer announces more than" << m_maxBytes << "bytes";
            m_abortReason = Failure::TooLarge;
            m_reply->abort();
        }
    });
    connect(m_reply, &QNetworkReply::readyRead, this, &DownloadTransfer::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &DownloadTransfer::onTransferFinished);
    qCDebug(lcLibrary).noquote() << "Transfer" << m_serial << "started";
    m_lastActivityMs = m_scheduler.monotonicMs();
    armIdleTimer();
    armSlowCheck();
    emit transferStarted();
}

void DownloadTransfer::onReadyRead()
{
    if (!m_reply || !m_file)
        return;
    if (m_abortReason != Failure::None) {
        m_reply->readAll();
        return;
    }
    m_lastActivityMs = m_scheduler.monotonicMs();
    const int status = statusOf(m_reply);
    if (status != 0 && (status < 200 || status > 299)) {
        // An error page is never stored as the wallpaper.
        m_abortReason = status == 404 || status == 410 ? Failure::NotFound
            : isRedirectStatus(status)                 ? Failure::RedirectRefused
                                                       : Failure::TransferStatus;
        m_abortStatus = status;
        m_reply->readAll(); // read and dropped; the transfer ends as a failure
        return;
    }
    if (const QString error = writeError(); !error.isEmpty()) {
        m_abortReason = notNoted() ? Failure::NotNoted : Failure::Other;
        m_abortDetail = error;
        m_reply->abort();
        return;
    }
    if (m_received + m_reply->bytesAvailable() > m_maxBytes) {
        qCWarning(lcLibrary).noquote() << "The answer brings more than" << m_maxBytes << "bytes";
        m_abortReason = Failure::TooLarge;
        m_reply->abort();
        return;
    }
    const QByteArray chunk = m_reply->readAll();
    if (chunk.isEmpty())
        return;
    // The disk is a worker's business; this thread only counts.
    m_received += chunk.size();
    PartialFile::post(m_file, [chunk](PartialFile& partial) {
        if (partial.failed())
            return;
        if (partial.file.write(chunk) != chunk.size())
            partial.fail(fileErrorText(partial.file));
    });
    // Progress is counted here, at every piece that arrives (Qt's own progress
    // signal is rationed in time).
    emit progress(m_received, announcedLength(m_reply));
}

qint64 DownloadTransfer::announcedLength(const QNetworkReply* reply)
{
    // A compressed body's length is not the file's; a negative one means nothing.
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (!announced.isValid() || reply->hasRawHeader("Content-Encoding"))
        return -1;
    bool ok = false;
    const qint64 length = announced.toLongLong(&ok);
    return ok && length >= 0 ? length : -1;
}

QString DownloadTransfer::writeError() const
{
    QMutexLocker lock(&m_file->mutex);
    return m_file->error;
}

bool DownloadTransfer::notNoted() const
{
    QMutexLocker lock(&m_file->mutex);
    return m_file->notNoted;
}

void DownloadTransfer::afterWrites(std::function<void(PartialFile&)> last, std::function<void()> then)
{
    const std::shared_ptr<PartialFile> partial = std::exchange(m_file, nullptr);
    // A guard made here, on the main thread, and read there only.
    QPointer<DownloadTransfer> self(this);
    Scheduler& scheduler = m_scheduler;
    PartialFile::post(partial, [last = std::move(last), then = std::move(then), self, &scheduler](PartialFile& file) {
        last(file);
        scheduler.runOnMain(nullptr, [self, then] {
            if (self)
                then();
        });
    });
}

void DownloadTransfer::armIdleTimer()
{
    if (m_idleTimerArmed)
        return;
    m_idleTimerArmed = true;
    const qint64 remaining = std::max<qint64>(0, m_lastActivityMs + IdleTimeout.count() - m_scheduler.monotonicMs());
    m_scheduler.runLater(std::chrono::milliseconds(remaining), this, [this] { onIdleCheck(); });
}

void DownloadTransfer::armSlowCheck()
{
    m_slowSpanBytes = m_received;
    m_scheduler.runLater(SlowSpan, this, [this] { onSlowCheck(); });
}

void DownloadTransfer::onSlowCheck()
{
    if (!m_reply || !m_reply->isRunning() || m_abortReason != Failure::None)
        return;
    const qint64 floor = MinBytesPerSecond * SlowSpan.count() / 1000;
    if (m_received - m_slowSpanBytes < floor) {
        qCWarning(lcLibrary).noquote() << "Transfer" << m_serial << "brought" << (m_received - m_slowSpanBytes)
                                       << "bytes in" << SlowSpan.count() / 1000 << "s; given up as too slow";
        m_abortReason = Failure::TooSlow;
        m_reply->abort();
        return;
    }
    armSlowCheck();
}

void DownloadTransfer::onIdleCheck()
{
    m_idleTimerArmed = false;
    if (!m_reply || !m_reply->isRunning())
        return;
    if (m_scheduler.monotonicMs() - m_lastActivityMs >= IdleTimeout.count()) {
        m_abortReason = Failure::Timeout;
        m_reply->abort();
        return;
    }
    armIdleTimer();
}

void DownloadTransfer::onTransferFinished()
{
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    if (m_abortReason == Failure::None)
        onReadyRead(); // whatever is still buffered
    if (m_abortReason != Failure::None) {
        fail(m_abortReason, m_abortDetail, m_abortStatus);
        return;
    }
    if (const Failure redirect = redirectFailure(reply); redirect != Failure::None) {
        fail(redirect, reply->errorString(), statusOf(reply));
        return;
    }
    const int status = statusOf(reply);
    if (status != 0 && (status < 200 || status > 299)) {
        fail(status == 404 || status == 410 ? Failure::NotFound : Failure::TransferStatus, {}, status);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        switch (reply->error()) {
        case QNetworkReply::ContentNotFoundError:
        case QNetworkReply::ContentGoneError:
            fail(Failure::NotFound, reply->errorString());
            break;
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::TemporaryNetworkFailureError:
            fail(Failure::NoConnection, reply->errorString());
            break;
        case QNetworkReply::TimeoutError:
            fail(Failure::Timeout, reply->errorString());
            break;
        case QNetworkReply::OperationCanceledError:
            fail(Failure::Cancelled, reply->errorString());
            break;
        default:
            fail(Failure::Other, reply->errorString());
            break;
        }
        return;
    }
    // A body shorter than announced is a broken transfer, never a file.
    const qint64 announced = announcedLength(reply);
    if (announced >= 0 && announced != m_received) {
        fail(Failure::Other, QStringLiteral("The transfer ended after %1 of %2 bytes.").arg(m_received).arg(announced));
        return;
    }
    // Once every piece is on disk, the file is closed and kept, or the write's error told.
    auto written = std::make_shared<Outcome>();
    afterWrites(
        [written](PartialFile& partial) {
            if (!partial.failed() && !partial.file.flush())
                partial.fail(fileErrorText(partial.file));
            QMutexLocker lock(&partial.mutex);
            if (!partial.error.isEmpty()) {
                written->failure = partial.notNoted ? Failure::NotNoted : Failure::Other;
                written->detail = partial.error;
                lock.unlock();
                partial.discard();
                return;
            }
            written->filePath = partial.file.fileName();
            partial.file.close();
            partial.file.setAutoRemove(false);
        },
        [this, written] { finish(*written); });
}

void DownloadTransfer::fail(Failure failure, const QString& detail, int status)
{
    Outcome outcome;
    outcome.failure = failure;
    outcome.detail = detail;
    outcome.httpStatus = status;
    outcome.maxBytes = m_maxBytes;
    if (!m_file) {
        finish(outcome);
        return;
    }
    // The partial file goes after the writes still queued, and only then is the end told.
    afterWrites([](PartialFile& partial) { partial.discard(); }, [this, outcome] { finish(outcome); });
}

void DownloadTransfer::finish(Outcome outcome)
{
    if (m_done)
        return;
    m_done = true;
    emit finished(outcome);
}

} // namespace muralis
