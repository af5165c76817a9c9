/*
 * Runs a one-time start-up probe of the catalogue: scheduleRun waits StartDelay, then waits for
 * the service's key and creates a check with no parent. run ties finished to deleteLater, so each
 * check deletes itself after its one finished signal. startRequest sends a single search, and
 * handleAnswer turns the reply into log lines only. m_running tells run whether a reply is still
 * pending, so a request that was never sent still ends with finished.
 */
#include "catalog/CatalogueConnectionCheck.h"

#include "base/AppConfig.h"
#include "base/LogCategories.h"
#include "catalog/AnswerLimits.h"
#include "catalog/HttpFetch.h"
#include "catalog/PexelsAPIService.h"
#include "catalog/UrlPolicy.h"
#include "catalog/Utf8Text.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTextBoundaryFinder>

namespace muralis {

namespace {
// A search for a single result keeps the answer small; only its status matters.
const QString kSearchSuffix = QStringLiteral("/search?query=nature&per_page=1");
constexpr int kStatusOk = 200;

// The first `count` user-perceived characters of `text`.
QString firstCharacters(const QString& text, int count)
{
    // Counting grapheme boundaries keeps a letter and its combining mark, or a multi-part emoji,
    // together; "e" plus a combining accent then "x" with count 1 ends at 2 and gives the accented
    // e.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    qsizetype end = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        // The text has fewer than count characters, so all of it is returned.
        if (next < 0)
            return text;
        end = next;
        ++seen;
    }
    return text.left(end);
}
} // namespace

CatalogueConnectionCheck::CatalogueConnectionCheck(QString apiKey, QString baseURL, QObject* parent)
    : QObject(parent)
    , m_apiKey(std::move(apiKey).trimmed())
    , m_baseURL(std::move(baseURL))
    , m_network(new QNetworkAccessManager(this))
{}

TaskHandle CatalogueConnectionCheck::scheduleRun(Scheduler& scheduler, QObject* context, const AppConfig& config,
                                                 PexelsAPIService& catalogue)
{
    QPointer<PexelsAPIService> service(&catalogue);
    // The photo address is copied, so config need not outlive the delay; the guarded service may
    // be gone by the time the task runs.
    return scheduler.runLater(StartDelay, context, [context, service, photos = config.photoBase] {
        if (!service)
            return;
        service->whenApiKeyKnown(context,
                                 [photos](const QString& key) { (new CatalogueConnectionCheck(key, photos))->run(); });
    });
}

void CatalogueConnectionCheck::run()
{
    // Connected before any path can emit, so every way out of run ends with the object's deletion.
    connect(this, &CatalogueConnectionCheck::finished, this, &QObject::deleteLater);
    if (m_apiKey.isEmpty()) {
        qCInfo(lcCatalog).noquote() << QStringLiteral("No API key is set; the connection check is skipped");
        emit finished();
        return;
    }
    qCInfo(lcCatalog).noquote() << QStringLiteral("Checking the connection to the catalogue");
    startRequest();
    // startRequest returned without sending, so no reply will ever emit finished.
    if (!m_running)
        emit finished();
}

void CatalogueConnectionCheck::startRequest()
{
    const QString address = m_baseURL + kSearchSuffix;
    // In strict mode a malformed address makes an invalid URL, which isFetchable then refuses.
    const QUrl url(address, QUrl::StrictMode);
    if (m_baseURL.isEmpty() || !UrlPolicy::isFetchable(url)) {
        qCWarning(lcCatalog).noquote() << QStringLiteral("Connection check not sent: the photo address is not valid");
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(int(RequestTimeout.count()));
    // The key goes out as the header's raw value; only the address is logged below.
    request.setRawHeader("Authorization", m_apiKey.toUtf8());
    request.setRawHeader("Accept", "application/json");
    // A redirect is not followed, so its own status is what gets logged.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    HttpFetch::askForUncompressed(request);
    qCInfo(lcCatalog).noquote() << QStringLiteral("Connection check asks ") + address;
    m_running = true;
    QNetworkReply* reply = m_network->get(request);
    HttpFetch::limitSize(reply, AnswerLimits::CatalogueAnswerBytes);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // Deletion waits for the event loop, so handleAnswer can still read the reply.
        reply->deleteLater();
        handleAnswer(reply);
        // Cleared before finished, which schedules this object's deletion.
        m_running = false;
        emit finished();
    });
}

void CatalogueConnectionCheck::handleAnswer(QNetworkReply* reply)
{
    const QString failed = QStringLiteral("Connection check failed: ");
    if (HttpFetch::wasTooLarge(reply)) {
        qCWarning(lcCatalog).noquote() << failed
                + QStringLiteral("the answer is larger than %1 bytes").arg(AnswerLimits::CatalogueAnswerBytes);
        return;
    }
    if (HttpFetch::wasCompressed(reply)) {
        qCWarning(lcCatalog).noquote() << failed + QStringLiteral("a compressed answer, which was not asked for");
        return;
    }
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No HTTP status means no answer arrived at all (a network error or timeout), so the reply's
    // error text is logged instead.
    if (!statusAttribute.isValid()) {
        qCWarning(lcCatalog).noquote() << failed + reply->errorString();
        return;
    }
    const int status = statusAttribute.toInt();
    const QByteArray body = reply->readAll();
    qCInfo(lcCatalog).noquote() << QStringLiteral("Connection check answered with status ") + QString::number(status);
    QString text;
    if (status == kStatusOk) {
        qCInfo(lcCatalog).noquote() << QStringLiteral("The catalogue connection works");
        if (!body.isEmpty()) {
            qCInfo(lcCatalog).noquote() << QStringLiteral("Connection check answer: %1 bytes").arg(body.size());
            if (decodeUtf8(body, &text))
                qCInfo(lcCatalog).noquote()
                    << QStringLiteral("Connection check answer begins: ") + firstCharacters(text, ContentPreviewLength);
        }
        return;
    }
    qCWarning(lcCatalog).noquote() << QStringLiteral("The catalogue refused the connection check with status ")
            + QString::number(status);
    // An error body is logged in full, but only when it decodes as UTF-8.
    if (!body.isEmpty() && decodeUtf8(body, &text))
        qCWarning(lcCatalog).noquote() << QStringLiteral("Connection check error answer: ") + text;
}

} // namespace muralis
