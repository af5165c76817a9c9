#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>

class QNetworkAccessManager;
class QNetworkRequest;

namespace muralis {

class Scheduler;

// The outcome of one GET: a body only with a 2xx status; a non-2xx answer, a
// time-out, a transport failure and an address the policy refuses stay apart.
struct HttpResult {
    enum class Outcome { ok, httpStatus, timedOut, transportError, tooLarge, refused };
    Outcome outcome = Outcome::transportError;
    int status = 0;  // the HTTP status when one came, else 0
    QByteArray body; // only for `ok`
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText; // for logs

    bool ok() const { return outcome == Outcome::ok; }
};

// The one policy of every fetch of the program (catalogue pictures, thumbnails,
// previews, downloads, the update answer, payment pictures): only an address
// UrlPolicy allows is asked for; a redirect is followed only to the same scheme, host
// and port, and only where UrlPolicy allows that address too (never a private or local
// address in production); and each kind of answer has its size limit (AnswerLimits),
// checked against the length announced and again while it arrives.
namespace HttpFetch {

using Done = std::function<void(const HttpResult&)>;

// Sends a GET on `network` (which lives on the main thread) and calls `done` once
// on the main thread, unless `context` was destroyed first (a transfer still running
// then stops). The time-out runs on the scheduler's clock and covers the whole
// request; an answer larger than `maxBytes` is cut off (`tooLarge`); an address, or a
// redirect, the policy refuses ends it (`refused`), in a later turn for the address.
void get(QNetworkAccessManager& network, Scheduler& scheduler, const QNetworkRequest& request,
         std::chrono::milliseconds timeout, qint64 maxBytes, QObject* context, Done done);

// The request for `url` with the policy's redirect rule (followRedirects() decides)
// that asks for the answer uncompressed; the scheduler keeps its time-out.
QNetworkRequest request(const QUrl& url);
// Whether a redirect from `origin` to `target` may be followed.
bool allowsRedirect(const QUrl& origin, const QUrl& target);
// Follows each redirect of `reply` (made with request()) that allowsRedirect() from
// `origin`; at any other, calls `refused` and aborts the reply, whose result then
// tells so (`refused`).
void followRedirects(QNetworkReply* reply, const QUrl& origin, std::function<void(const QUrl& target)> refused = {});
// Whether followRedirects() refused a redirect of the reply.
bool wasRefused(const QNetworkReply* reply);

// Aborts `reply` as soon as its answer is known to be larger than `maxBytes`: by the
// length it announces, or by what has arrived; or, once its headers come, when it is
// compressed (isCompressed()). Its result then tells so.
void limitSize(QNetworkReply* reply, qint64 maxBytes);
// Asks for the answer as it is ("Accept-Encoding: identity"): Qt then inflates
// nothing. A compressed answer inflates on the thread that reads it, before any limit
// can count it (a few megabytes of gzip become gigabytes), so limitSize() refuses an
// answer compressed all the same.
void askForUncompressed(QNetworkRequest& request);
// Whether `reply` announces a Content-Encoding other than "identity".
bool isCompressed(const QNetworkReply* reply);
// Whether limitSize() refused the reply as compressed.
bool wasCompressed(const QNetworkReply* reply);
// Whether limitSize() cut the reply off.
bool wasTooLarge(const QNetworkReply* reply);

// Reads the outcome of a finished reply; a time-out is the caller's to say.
HttpResult classify(QNetworkReply* reply, bool timedOut);

} // namespace HttpFetch
} // namespace muralis
