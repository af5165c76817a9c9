#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace muralis {

class DownloadJournal;
class Scheduler;

// One download into a file, for the library and for the preview-video cache: a HEAD
// check of the address (10 s at most, library downloads only), then a GET whose body
// goes into a hidden temporary file beside its final place, written on a worker
// thread in the order it arrives. Ends with finished() exactly once, after the last
// write; on success the temporary file is left for the caller to move, on failure it
// is removed. Deleting the transfer ends it without a report.
class DownloadTransfer final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds CheckTimeout{10'000};
    // A transfer that receives nothing for this long is given up.
    static constexpr std::chrono::milliseconds IdleTimeout{60'000};
    // A transfer that brings less than this many bytes a second, over every span of
    // SlowSpan, is given up: at 1 byte a second a photo would take days.
    static constexpr qint64 MinBytesPerSecond = 1024;
    static constexpr std::chrono::milliseconds SlowSpan{60'000};
    // The name of the hidden file a transfer writes into; the X's become random characters.
    static constexpr auto PartialFileTemplate = ".download-XXXXXX.part";
    // A name filter that matches every such file.
    static QString partialFilePattern();

    enum class Failure {
        None,
        CheckUnreachable, // the HEAD request failed in transport (also its time-out)
        CheckStatus,      // the HEAD request was answered with 400 or above
        TransferStatus,   // the GET was answered with a status outside 2xx
        NotFound,         // the GET's address no longer exists
        NoConnection,
        Timeout,
        TooSlow, // less than MinBytesPerSecond over a whole SlowSpan
        Cancelled,
        TooManyRedirects, // the address redirects in a loop, or too often
        RedirectRefused,  // a redirect to an address that may not be fetched
        TooLarge,         // the answer is larger than the transfer's limit (announced or received)
        Compressed,       // the answer came compressed, which was not asked for (it would inflate unlimited)
        NotNoted,         // the partial file could not be noted in the journal
        Other,            // `detail` says what
    };

    struct Outcome {
        Failure failure = Failure::None;
        int httpStatus = 0;
        QString detail;      // a description of a transport or file error
        QString filePath;    // the temporary file on success
        qint64 maxBytes = 0; // the transfer's limit, for `TooLarge`
    };

    // `maxBytes` is the largest answer kept: one that announces more, or brings more,
    // ends as `TooLarge` before it is read whole.
    DownloadTransfer(QNetworkAccessManager& network, Scheduler& scheduler, QUrl url, QString folder, qint64 maxBytes,
                     QObject* parent = nullptr);
    ~DownloadTransfer() override;

    enum class Check {
        address, // a HEAD request first, whose failure ends the transfer
        none,    // the GET at once
    };
    // Notes the partial file in `journal` before anything is written into it, so that
    // a program stopped meanwhile has it removed at the next start; it leaves the
    // journal when it is removed. A journal that cannot be written ends the transfer
    // (`NotNoted`). Before start().
    void setJournal(std::shared_ptr<DownloadJournal> journal) { m_journal = std::move(journal); }
    // Starts the check, or the transfer itself.
    void start(Check check = Check::address);

signals:
    void transferStarted();
    void progress(qint64 bytesReceived, qint64 bytesTotal);
    void finished(const muralis::DownloadTransfer::Outcome& outcome);

private:
    void onCheckFinished();
    void startTransfer();
    void onReadyRead();
    void onTransferFinished();
    void armIdleTimer();
    void onIdleCheck();
    void armSlowCheck();
    void onSlowCheck();
    // The announced length of the body; -1 when none, or a meaningless one, was given.
    static qint64 announcedLength(const QNetworkReply* reply);
    void fail(Failure failure, const QString& detail = {}, int status = 0);
    void finish(Outcome outcome);
    void watchRedirects(QNetworkReply* reply);
    // Whether the reply announces more than the limit.
    bool announcesTooMuch(const QNetworkReply* reply) const;
    // The partial file's error so far, read on the main thread.
    QString writeError() const;
    // Whether the journal could not note the partial file.
    bool notNoted() const;
    // Runs `last` on the partial file after every write queued so far, then `then`
    // here on the main thread; the transfer lets go of the file.
    struct PartialFile;
    void afterWrites(std::function<void(PartialFile&)> last, std::function<void()> then);

    QNetworkAccessManager& m_network;
    Scheduler& m_scheduler;
    QUrl m_url;
    QString m_folder;
    qint64 m_maxBytes = 0;
    quint64 m_serial = 0; // names this transfer in log lines
    QPointer<QNetworkReply> m_reply;
    std::shared_ptr<PartialFile> m_file;
    std::shared_ptr<DownloadJournal> m_journal;
    qint64 m_received = 0; // bytes of the body so far
    Failure m_abortReason = Failure::None;
    QString m_abortDetail;
    int m_abortStatus = 0;
    qint64 m_lastActivityMs = 0;
    bool m_idleTimerArmed = false;
    qint64 m_slowSpanBytes = 0; // bytes received when the current span began
    bool m_done = false;
};

} // namespace muralis

Q_DECLARE_METATYPE(muralis::DownloadTransfer::Outcome)
