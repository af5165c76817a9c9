#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

class QNetworkAccessManager;
class QNetworkRequest;

namespace muralis {

class Scheduler;

// The outcome of one GET: a body only with a 2xx status; a non-2xx answer, a
// time-out and a transport failure stay apart.
struct HttpResult {
    enum class Outcome { ok, httpStatus, timedOut, transportError, tooLarge };
    Outcome outcome = Outcome::transportError;
    int status = 0;  // the HTTP status when one came, else 0
    QByteArray body; // only for `ok`
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText; // for logs

    bool ok() const { return outcome == Outcome::ok; }
};

namespace HttpFetch {

using Done = std::function<void(const HttpResult&)>;

// Sends a GET on `network` (which lives on the main thread) and calls `done` once
// on the main thread, unless `context` was destroyed first. The time-out runs on
// the scheduler's clock and covers the whole request; an answer larger than
// `maxBytes` is cut off (`tooLarge`).
void get(QNetworkAccessManager& network, Scheduler& scheduler, const QNetworkRequest& request,
         std::chrono::milliseconds timeout, qint64 maxBytes, QObject* context, Done done);

// Aborts `reply` as soon as its answer is known to be larger than `maxBytes`: by the
// length it announces, or by what has arrived. Its result then tells so.
void limitSize(QNetworkReply* reply, qint64 maxBytes);
// The answer's size is held to our own limits, counted after decompression: Qt's own
// check of compressed answers is turned off, as it ends a compressed answer that
// inflates far as a failure of its own ("Decompression failed", or a failed
// connection) instead of an answer too large.
void limitDecompressionByOwnSize(QNetworkRequest& request);
// Whether limitSize() cut the reply off.
bool wasTooLarge(const QNetworkReply* reply);

// Reads the outcome of a finished reply; a time-out is the caller's to say.
HttpResult classify(QNetworkReply* reply, bool timedOut);

} // namespace HttpFetch
} // namespace muralis
