#include "catalog/DownloadTransfer.h"

#include "catalog/UrlPolicy.h"
#include "platform/Scheduler.h"

#include <QDebug>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>

#include <atomic>

namespace muralis {

namespace {
constexpr auto kLogPrefix = "[DataManager]";

std::atomic<quint64> s_nextSerial{1};

int statusOf(const QNetworkReply* reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

QNetworkRequest requestFor(const QUrl& url)
{
    QNetworkRequest request(url);
    // Redirects are followed only when each new address passes our own rule.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    return request;
}
} // namespace

QString DownloadTransfer::partialFilePattern()
{
    return QString::fromLatin1(kPartialFileTemplate).replace(QLatin1String("XXXXXX"), QLatin1String("*"));
}

DownloadTransfer::DownloadTransfer(QNetworkAccessManager& network, Scheduler& scheduler, QUrl url, QString folder,
                                   QObject* parent)
    : QObject(parent), m_network(network), m_scheduler(scheduler), m_url(std::move(url)), m_folder(std::move(folder)),
      m_serial(s_nextSerial++)
{
}

DownloadTransfer::~DownloadTransfer()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void DownloadTransfer::watchRedirects(QNetworkReply* reply)
{
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl& target) {
        if (UrlPolicy::isFetchable(target)) {
            emit reply->redirectAllowed();
            return;
        }
        qWarning().noquote() << kLogPrefix << "Refusing a redirect to" << target.toString(QUrl::RemoveQuery);
        m_abortReason = Failure::Other;
        m_abortDetail = QStringLiteral("redirected to an address that is not allowed");
        reply->abort();
    });
}

void DownloadTransfer::start()
{
    QNetworkRequest request = requestFor(m_url);
    request.setTransferTimeout(0);
    m_reply = m_network.head(request);
    watchRedirects(m_reply);
    connect(m_reply, &QNetworkReply::finished, this, &DownloadTransfer::onCheckFinished);
    QPointer<QNetworkReply> reply = m_reply;
    m_scheduler.runLater(kCheckTimeout, this, [this, reply] {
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
    // The status decides first: Qt reports 4xx and 5xx as reply errors too.
    const int status = statusOf(reply);
    if (status == 0) {
        const QString detail = m_abortReason == Failure::Timeout ? QStringLiteral("The request timed out.")
            : m_abortReason == Failure::Other                    ? m_abortDetail
                                                                 : reply->errorString();
        qInfo().noquote() << kLogPrefix << "❌ URL验证失败:" << detail;
        fail(Failure::CheckUnreachable, detail);
        return;
    }
    qInfo().noquote() << kLogPrefix << "URL验证响应码:" << status;
    if (status > 399) {
        qInfo().noquote() << kLogPrefix << "❌ 服务器返回错误:" << status;
        fail(Failure::CheckStatus, {}, status);
        return;
    }
    qInfo().noquote() << kLogPrefix << "✅ URL验证成功，开始下载";
    m_abortReason = Failure::None;
    startTransfer();
}

void DownloadTransfer::startTransfer()
{
    QDir().mkpath(m_folder);
    m_file = std::make_unique<QTemporaryFile>(QDir(m_folder).filePath(QString::fromLatin1(kPartialFileTemplate)));
    if (!m_file->open()) {
        fail(Failure::Other, m_file->errorString());
        return;
    }
    QNetworkRequest request = requestFor(m_url);
    request.setTransferTimeout(0); // our own idle timer watches the transfer
    m_reply = m_network.get(request);
    watchRedirects(m_reply);
    connect(m_reply, &QNetworkReply::readyRead, this, &DownloadTransfer::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &DownloadTransfer::onTransferFinished);
    qInfo().noquote() << kLogPrefix << "启动下载任务:" << m_serial;
    m_lastActivityMs = m_scheduler.monotonicMs();
    armIdleTimer();
    emit transferStarted();
}

void DownloadTransfer::onReadyRead()
{
    if (!m_reply)
        return;
    if (m_abortReason != Failure::None) {
        m_reply->readAll();
        return;
    }
    m_lastActivityMs = m_scheduler.monotonicMs();
    const int status = statusOf(m_reply);
    if (status != 0 && (status < 200 || status > 299)) {
        // An error page is never stored as the wallpaper.
        m_abortReason = status == 404 || status == 410 ? Failure::NotFound : Failure::TransferStatus;
        m_abortStatus = status;
        m_reply->readAll(); // read and dropped; the transfer ends as a failure
        return;
    }
    const QByteArray chunk = m_reply->readAll();
    if (chunk.isEmpty())
        return;
    if (m_file->write(chunk) != chunk.size()) {
        m_abortReason = Failure::Other;
        m_abortDetail = m_file->errorString();
        m_reply->abort();
        return;
    }
    // Progress is counted here, at every piece that arrives (Qt's own progress
    // signal is rationed in time).
    const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
    const bool encoded = m_reply->hasRawHeader("Content-Encoding");
    emit progress(m_file->size(), announced.isValid() && !encoded ? announced.toLongLong() : -1);
}

void DownloadTransfer::armIdleTimer()
{
    if (m_idleTimerArmed)
        return;
    m_idleTimerArmed = true;
    const qint64 remaining = std::max<qint64>(0, m_lastActivityMs + kIdleTimeout.count() - m_scheduler.monotonicMs());
    m_scheduler.runLater(std::chrono::milliseconds(remaining), this, [this] { onIdleCheck(); });
}

void DownloadTransfer::onIdleCheck()
{
    m_idleTimerArmed = false;
    if (!m_reply || !m_reply->isRunning())
        return;
    if (m_scheduler.monotonicMs() - m_lastActivityMs >= kIdleTimeout.count()) {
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
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const bool encoded = reply->hasRawHeader("Content-Encoding");
    if (announced.isValid() && !encoded && announced.toLongLong() != m_file->size()) {
        fail(Failure::Other, QStringLiteral("The transfer ended after %1 of %2 bytes.")
                                 .arg(m_file->size())
                                 .arg(announced.toLongLong()));
        return;
    }
    if (!m_file->flush()) {
        fail(Failure::Other, m_file->errorString());
        return;
    }
    Outcome outcome;
    outcome.filePath = m_file->fileName();
    m_file->close();
    m_file->setAutoRemove(false);
    m_file.reset();
    finish(outcome);
}

void DownloadTransfer::fail(Failure failure, const QString& detail, int status)
{
    Outcome outcome;
    outcome.failure = failure;
    outcome.detail = detail;
    outcome.httpStatus = status;
    m_file.reset(); // removes the partial file
    finish(outcome);
}

void DownloadTransfer::finish(Outcome outcome)
{
    if (m_done)
        return;
    m_done = true;
    emit finished(outcome);
}

} // namespace muralis
