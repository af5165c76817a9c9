/*
 * Wraps Qt GETs so that each fetch keeps one policy. request() and get() set user-verified
 * redirects and an identity encoding on the request. get() checks the address, starts the reply,
 * attaches followRedirects() and limitSize() to it and arms a scheduler timer. Those hooks mark
 * the reply with a dynamic property before aborting it. When the reply finishes, classify() reads
 * the marks back, so a size cut, a compressed answer, a refused redirect and a time-out stay apart
 * from an ordinary failure.
 */
#include "catalog/HttpFetch.h"

#include "base/LogCategories.h"
#include "catalog/UrlPolicy.h"
#include "platform/Scheduler.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>

#include <memory>

namespace muralis::HttpFetch {

namespace {
// These property names are the only state shared between the hooks that abort a reply and
// classify(), which runs later; the reply object itself carries the marks.
constexpr auto kTooLargeProperty = "muralisTooLarge";
constexpr auto kRefusedProperty = "muralisRedirectRefused";
constexpr auto kCompressedProperty = "muralisCompressed";
} // namespace

QNetworkRequest request(const QUrl& url)
{
    QNetworkRequest request(url);
    // With this policy Qt follows a redirect only once redirectAllowed is emitted on the reply,
    // which is why every reply made from this request needs followRedirects().
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(0); // the scheduler's clock keeps the time-out
    askForUncompressed(request);
    return request;
}

bool allowsRedirect(const QUrl& origin, const QUrl& target)
{
    // A target on the same origin must still pass isFetchable(), so a same-origin address the
    // policy refuses is not followed.
    return UrlPolicy::isSameOrigin(origin, target) && UrlPolicy::isFetchable(target);
}

void followRedirects(QNetworkReply* reply, const QUrl& origin, std::function<void(const QUrl& target)> refused)
{
    QObject::connect(
        reply, &QNetworkReply::redirected, reply, [reply, origin, refused = std::move(refused)](const QUrl& target) {
            if (allowsRedirect(origin, target)) {
                emit reply->redirectAllowed();
                return;
            }
            qCWarning(lcCatalog).noquote() << "Refusing a redirect from" << origin.toDisplayString(QUrl::RemoveQuery)
                                           << "to" << target.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
            // The mark goes on before abort(), so a finished handler, however soon it runs,
            // already sees why the reply ended.
            reply->setProperty(kRefusedProperty, true);
            // The callback is optional; get() passes none.
            if (refused)
                refused(target);
            reply->abort();
        });
}

bool wasRefused(const QNetworkReply* reply)
{
    return reply->property(kRefusedProperty).toBool();
}

void limitSize(QNetworkReply* reply, qint64 maxBytes)
{
    // Both checks share this lambda. isRunning() stops a second abort when more data or headers
    // come after the reply was cut. With maxBytes 1000, a length of 1500 aborts but exactly 1000
    // passes, since the test is strictly greater.
    const auto refuseWhenLarger = [reply, maxBytes](qint64 bytes) {
        if (bytes > maxBytes && reply->isRunning()) {
            reply->setProperty(kTooLargeProperty, true);
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, refuseWhenLarger] {
        // A compressed answer is refused at its headers whatever length it announces, because what
        // it inflates to cannot be counted beforehand.
        if (isCompressed(reply) && reply->isRunning()) {
            qCWarning(lcCatalog).noquote() << "Refusing a compressed answer, which was not asked for:"
                                           << reply->url().toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
            reply->setProperty(kCompressedProperty, true);
            reply->abort();
            return;
        }
        // Content-Length may be missing. The readyRead check then is the only limit, and it also
        // catches a server that sends more than it announced.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            refuseWhenLarger(length.toLongLong());
    });
    // Every arrival, not Qt's progress signal, which is rationed in time: what is
    // held unread is the whole answer so far.
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [reply, refuseWhenLarger] { refuseWhenLarger(reply->bytesAvailable()); });
}

void askForUncompressed(QNetworkRequest& request)
{
    // "identity" means no content coding; isCompressed() treats the same token as uncompressed.
    request.setRawHeader("Accept-Encoding", "identity");
}

bool isCompressed(const QNetworkReply* reply)
{
    // Trimming and lowercasing make " GZIP " and "gzip" compare alike; a missing header gives an
    // empty value, which is read as uncompressed.
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    return !encoding.isEmpty() && encoding != "identity";
}

bool wasCompressed(const QNetworkReply* reply)
{
    return reply->property(kCompressedProperty).toBool();
}

bool wasTooLarge(const QNetworkReply* reply)
{
    return reply->property(kTooLargeProperty).toBool();
}

HttpResult classify(QNetworkReply* reply, bool timedOut)
{
    HttpResult result;
    // Qt's error code is kept for every outcome, even where the text is replaced below.
    result.error = reply->error();
    result.errorText = reply->errorString();
    // The hooks' marks are checked first because an aborted reply reports a cancellation and would
    // otherwise read as a plain transport error.
    if (wasTooLarge(reply)) {
        result.outcome = HttpResult::Outcome::tooLarge;
        result.errorText = QStringLiteral("the answer is too large");
        return result;
    }
    if (wasCompressed(reply)) {
        result.outcome = HttpResult::Outcome::transportError;
        result.errorText = QStringLiteral("a compressed answer, which was not asked for");
        return result;
    }
    if (wasRefused(reply)) {
        result.outcome = HttpResult::Outcome::refused;
        result.errorText = QStringLiteral("a redirect to an address that is not allowed");
        return result;
    }
    if (timedOut) {
        result.outcome = HttpResult::Outcome::timedOut;
        return result;
    }
    // Qt reports 4xx/5xx as reply errors too: the status decides when one came.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        result.status = status.toInt();
        // A 2xx status with a reply error passes neither test and ends as a transport error, so a
        // partial body is never handed out as ok.
        if (result.status >= 200 && result.status < 300 && reply->error() == QNetworkReply::NoError) {
            result.outcome = HttpResult::Outcome::ok;
            result.body = reply->readAll();
            return result;
        }
        // For example, a 404 gives httpStatus with the text "HTTP status 404".
        if (result.status < 200 || result.status >= 300) {
            result.outcome = HttpResult::Outcome::httpStatus;
            result.errorText = QStringLiteral("HTTP status %1").arg(result.status);
            return result;
        }
    }
    // With no status the request got no answer at all; Qt's own TimeoutError still counts as a
    // time-out.
    result.outcome = reply->error() == QNetworkReply::TimeoutError ? HttpResult::Outcome::timedOut
                                                                   : HttpResult::Outcome::transportError;
    return result;
}

void get(QNetworkAccessManager& network, Scheduler& scheduler, const QNetworkRequest& request,
         std::chrono::milliseconds timeout, qint64 maxBytes, QObject* context, Done done)
{
    // hasContext is kept apart from the guard because both a null context and a destroyed one read
    // as null in the QPointer. A caller without a context always gets done, while one whose
    // context died gets nothing.
    const bool hasContext = context != nullptr;
    QPointer<QObject> contextGuard(context);
    const QUrl url = request.url();
    if (!UrlPolicy::isFetchable(url)) {
        qCWarning(lcCatalog).noquote() << "Not fetched, the address is not allowed:"
                                       << url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
        // The refusal is posted rather than called here, so done never runs inside the caller's
        // own call to get().
        scheduler.runOnMain(nullptr, [hasContext, contextGuard, done = std::move(done)] {
            if (hasContext && contextGuard.isNull())
                return;
            HttpResult refused;
            refused.outcome = HttpResult::Outcome::refused;
            refused.errorText = QStringLiteral("the address is not allowed");
            done(refused);
        });
        return;
    }
    // The caller's request need not come from request(), so the redirect rule and the encoding are
    // set again on a copy.
    QNetworkRequest limited = request;
    limited.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    askForUncompressed(limited);
    QNetworkReply* reply = network.get(limited);
    // The hooks are attached before control returns to the event loop, so no signal of the reply
    // is missed.
    followRedirects(reply, url);
    limitSize(reply, maxBytes);
    // The flag is shared by the timer and the finished handler and lives as long as whichever of
    // them is destroyed last.
    auto timedOut = std::make_shared<bool>(false);
    QPointer<QNetworkReply> guard(reply);
    // isRunning() keeps a reply that already finished from being marked as timed out.
    const TaskHandle timer = scheduler.runLater(timeout, reply, [guard, timedOut]() {
        if (guard && guard->isRunning()) {
            *timedOut = true;
            guard->abort();
        }
    });
    // Once its caller is gone nobody waits for the answer: the transfer stops.
    if (hasContext)
        QObject::connect(context, &QObject::destroyed, reply, [guard] {
            if (guard && guard->isRunning())
                guard->abort();
        });
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, timer, timedOut, hasContext, contextGuard, done = std::move(done)]() {
                         // The timer is cancelled first so that a later deadline touches nothing.
                         // deleteLater() defers the deletion, so classify() below can still read
                         // the reply.
                         timer.cancel();
                         reply->deleteLater();
                         // A destroyed context still has its reply deleted; only done is skipped.
                         if (hasContext && contextGuard.isNull())
                             return;
                         done(classify(reply, *timedOut));
                     });
}

} // namespace muralis::HttpFetch
