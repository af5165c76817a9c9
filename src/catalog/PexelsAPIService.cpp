/*
 * Runs catalogue searches and publishes the outcome. searchWallpapers checks the network and the
 * key, bumps the generation, cancels the running request and builds the URL. startRequest sends
 * the request under a timeout. onReplyFinished turns size, encoding, HTTP and transport failures
 * into errors and hands the body to decode on a worker. finishSearch publishes either the error or
 * the shuffled page. Each step after the send carries its search's generation and stops when a
 * newer search has started, so only the newest outcome reaches the properties. A search made while
 * the stored key is still pending is parked, and setApiKeyPending(false) replays it.
 */
#include "catalog/PexelsAPIService.h"

#include "base/AppConfig.h"
#include "base/LogCategories.h"
#include "catalog/AnswerLimits.h"
#include "catalog/HttpFetch.h"
#include "catalog/PexelsPhotosResponse.h"
#include "catalog/PexelsVideosResponse.h"
#include "catalog/UrlPolicy.h"
#include "catalog/Utf8Text.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "core/SettingsManager.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <algorithm>

namespace muralis {

namespace {
const QString kErrorDomain = QStringLiteral("PexelsAPI");
const QString kInvalidUrlDomain = QStringLiteral("Invalid URL");
const QString kTransportDomain = QStringLiteral("QtNetwork");
const QString kDefaultApiSignUpPage = QStringLiteral("https://www.pexels.com/api/");
const QString kRequestSize = QStringLiteral("large");
// How much of an unreadable answer a debug line shows.
constexpr qsizetype kMaxLoggedBody = 2 * 1024;
// The catalogue serves no more of a query than this many results, whatever count it
// reports: pages past them do not exist.
constexpr qint64 kMaxTotalResults = 8000;
constexpr int kStatusTooManyRequests = 429;
constexpr int kStatusUnauthorized = 401;
constexpr int kFirstErrorStatus = 400;
constexpr int kStatusNoContent = 204;
} // namespace

PexelsAPIService::Endpoints PexelsAPIService::Endpoints::fromConfig(const AppConfig& config)
{
    return Endpoints{config.defaultApiKey, config.photoBase, config.videoBase, kDefaultApiSignUpPage};
}

PexelsAPIService::PexelsAPIService(Endpoints endpoints, ApiKeyProvider userApiKey, GlobalNotificationManager& notices,
                                   Scheduler& scheduler, bool watchNetwork, QObject* parent)
    : QObject(parent)
    , m_endpoints(std::move(endpoints))
    , m_userApiKey(std::move(userApiKey))
    , m_notices(notices)
    , m_scheduler(scheduler)
    , m_network(new QNetworkAccessManager(this))
{
    // An empty sign-up page from the config falls back to the default, so the help texts name an
    // address.
    if (m_endpoints.apiSignUpPage.isEmpty())
        m_endpoints.apiSignUpPage = kDefaultApiSignUpPage;
    // With false, the network stays available until handleReachability is called from outside.
    if (!watchNetwork)
        return;
    // Without a reachability backend the network counts as available.
    if (QNetworkInformation::loadDefaultBackend()) {
        if (QNetworkInformation* info = QNetworkInformation::instance()) {
            connect(info, &QNetworkInformation::reachabilityChanged, this, &PexelsAPIService::handleReachability);
            // The current state is applied at once, because the signal only reports later changes.
            handleReachability(info->reachability());
        }
    }
}

PexelsAPIService::~PexelsAPIService()
{
    m_runningTimeout.cancel();
}

QString PexelsAPIService::apiKey() const
{
    // A user key made only of spaces counts as none, and the trimmed default key is used instead.
    const QString user = m_userApiKey ? m_userApiKey().trimmed() : QString();
    return user.isEmpty() ? m_endpoints.defaultApiKey.trimmed() : user;
}

QString PexelsAPIService::buildSearchQuery(const QString& query, WallpaperCategory category)
{
    if (category == WallpaperCategory::all)
        return query;
    // An empty query still gets the blank, so the text sent starts with a space before the terms.
    return query + u' ' + category.searchTerms();
}

std::optional<QUrl> PexelsAPIService::searchUrl(const QString& base, const QString& searchText, qint64 page,
                                                qint64 perPage, WallpaperOrientation orientation)
{
    QUrl url(base + QStringLiteral("/search"), QUrl::StrictMode);
    // The base is refused if it is empty, not fetchable by policy, or already carries a query or
    // fragment, because setQuery below would replace that query.
    if (base.isEmpty() || !UrlPolicy::isFetchable(url) || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    // Every value fully percent-encoded, so "+", "&" and "=" in the user's text stay text.
    QList<std::pair<QString, QString>> items{
        {QStringLiteral("query"), searchText},
        {QStringLiteral("page"), QString::number(page)},
        {QStringLiteral("per_page"), QString::number(perPage)},
        {QStringLiteral("size"), kRequestSize},
    };
    // All orientations: the catalogue is not asked for one.
    if (const QString shape = orientation.catalogueValue(); !shape.isEmpty())
        items.append({QStringLiteral("orientation"), shape});
    // The query is joined by hand. For example, the text "a+b&c" goes out as query=a%2Bb%26c.
    QStringList parts;
    for (const auto& [key, value] : items)
        parts.append(key + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value)));
    url.setQuery(parts.join(u'&'), QUrl::StrictMode);
    // A query that StrictMode refuses in setQuery leaves the URL invalid.
    if (!url.isValid())
        return std::nullopt;
    return url;
}

void PexelsAPIService::shuffleWallpaperItems(QList<WallpaperItem>& items)
{
    const qsizetype count = items.size();
    // Zero or one item has only one order.
    if (count < 2)
        return;
    QRandomGenerator* random = QRandomGenerator::system();
    // Fisher-Yates: each position i takes a random item from i to the end. bounded(n) yields 0 to
    // n-1, so j runs from i to count-1. For example, with count 3, i 0 picks among 3 items and i 1
    // among 2, and the last position stays as it is.
    for (qsizetype i = 0; i < count - 1; ++i) {
        const qsizetype j = i + qsizetype(random->bounded(quint64(count - i)));
        if (j != i)
            items.swapItemsAt(i, j);
    }
}

QString PexelsAPIService::overQuotaHelpText() const
{
    // The sign-up address is passed through isolatedValue and replaces the {url} placeholder in
    // the localized text.
    return L(QStringLiteral("api_quota_exceeded_help"))
        .replace(QStringLiteral("{url}"), isolatedValue(m_endpoints.apiSignUpPage));
}

QString PexelsAPIService::invalidKeyHelpText() const
{
    return L(QStringLiteral("api_key_invalid_help"))
        .replace(QStringLiteral("{url}"), isolatedValue(m_endpoints.apiSignUpPage));
}

void PexelsAPIService::searchWallpapers(const QString& query, WallpaperCategory category,
                                        WallpaperOrientation orientation, WallpaperType type, qint64 page,
                                        qint64 perPage)
{
    qCInfo(lcCatalog).noquote()
        << QStringLiteral("Searching the catalogue: query: %1, category: %2, orientation: %3, type: %4, page: %5")
               .arg(query, category.rawValue(), orientation.rawValue(), type.rawValue())
               .arg(page);

    // When offline, nothing is sent: only the error is published and searchFinished fires at once.
    // The loading flag, the items and the paging state are left untouched.
    if (!m_isNetworkAvailable) {
        qCWarning(lcCatalog).noquote() << QStringLiteral("Search not sent: the network is unavailable");
        const QString message = L(QStringLiteral("network_unavailable_check_settings"));
        m_lastError = PexelsAPIError{kErrorDomain, 0, message};
        setErrorMessage(message);
        emit searchFinished();
        return;
    }
    const QString key = apiKey();
    // Only one waiting search is kept, since each overwrites the last. When the key has been read,
    // setApiKeyPending replays it through this same function.
    if (key.isEmpty() && m_apiKeyPending) {
        qCInfo(lcCatalog).noquote() << "Waiting for the stored API key before searching";
        m_searchWaitingForKey = [this, query, category, orientation, type, page, perPage] {
            searchWallpapers(query, category, orientation, type, page, perPage);
        };
        return;
    }
    // A search that goes ahead clears any parked one, so that older search cannot be replayed over
    // this one later.
    m_searchWaitingForKey = nullptr;
    if (key.isEmpty()) {
        // No key at all: nothing is sent, and the page says a key is needed.
        qCWarning(lcCatalog).noquote() << "No catalogue API key is set; the search is not sent";
        const QString message = L(QStringLiteral("pexels_api_key_desc"));
        m_lastError = PexelsAPIError{kErrorDomain, 0, message};
        setErrorMessage(message);
        emit searchFinished();
        return;
    }

    const quint64 generation = ++m_generation; // first, so the cancelled answer counts as an older one
    // Aborting the previous reply makes its finished signal fire with the older generation, and
    // onReplyFinished then drops it.
    cancelRunningRequest();
    setLoading(true);
    setErrorMessage(std::nullopt);
    m_notices.showSearching(L(QStringLiteral("loading_wallpapers_please_wait")));

    const bool videos = type.searchesVideos();
    const QString& base = videos ? m_endpoints.videosBaseURL : m_endpoints.baseURL;
    const auto url = searchUrl(base, buildSearchQuery(query, category), page, perPage, orientation);
    // A bad URL ends through finishSearch just as an answer would. Its generation is checked
    // there, so a newer search started before it runs keeps its own result.
    if (!url) {
        const PexelsAPIError error{kInvalidUrlDomain, 0, L(QStringLiteral("invalid_request_url"))};
        m_scheduler.runOnMain(this, [this, generation, videos, page, perPage, error] {
            finishSearch(generation, videos, page, perPage, error);
        });
        return;
    }
    startRequest(generation, *url, key, videos, page, perPage);
}

void PexelsAPIService::startRequest(quint64 generation, const QUrl& url, const QString& key, bool videos, qint64 page,
                                    qint64 perPage)
{
    QNetworkRequest request(url);
    // The key is sent as the raw Authorization value, with no scheme prefix.
    request.setRawHeader("Authorization", key.toUtf8());
    request.setRawHeader("Accept", "application/json");
    // A redirect would carry the key elsewhere; the catalogue's search never redirects.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The response is checked in onReplyFinished (wasCompressed), which fails the search if the
    // answer came compressed anyway.
    HttpFetch::askForUncompressed(request);
    QNetworkReply* reply = m_network->get(request);
    // The size limit is paired with the wasTooLarge check in onReplyFinished.
    HttpFetch::limitSize(reply, AnswerLimits::CatalogueAnswerBytes);
    m_runningReply = reply;
    // The timer is tied to the reply. It marks the reply timedOut before aborting, so
    // onReplyFinished can tell a timeout from other transport errors and report TimeoutError.
    m_runningTimeout = m_scheduler.runLater(RequestTimeout, reply, [reply] {
        reply->setProperty("timedOut", true);
        reply->abort();
    });
    // Each reply carries the parameters of its own search, so a late answer is judged by the
    // generation it was sent under.
    connect(reply, &QNetworkReply::finished, this, [this, reply, generation, videos, page, perPage] {
        onReplyFinished(reply, generation, videos, page, perPage);
    });
}

void PexelsAPIService::cancelRunningRequest()
{
    m_runningTimeout.cancel();
    if (m_runningReply && !m_runningReply->isFinished())
        m_runningReply->abort(); // its answer is dropped as one of an older search
    m_runningReply = nullptr;
}

void PexelsAPIService::onReplyFinished(QNetworkReply* reply, quint64 generation, bool videos, qint64 page,
                                       qint64 perPage)
{
    // deleteLater comes first so that the reply is freed on every path, dropped answers included.
    reply->deleteLater();
    if (generation != m_generation)
        return; // an older search: its answer never replaces a newer one
    // Only the newest search clears the running reply and the timer, so an older answer cannot
    // cancel a newer search's timeout.
    m_runningTimeout.cancel();
    m_runningReply = nullptr;

    // The checks run in order: size, encoding, HTTP status (429, then 401, then any other 400 or
    // above), and finally transport errors. An error status therefore wins over the transport
    // error Qt also sets for it.
    if (HttpFetch::wasTooLarge(reply)) {
        qCWarning(lcCatalog).noquote() << "The answer is larger than" << AnswerLimits::CatalogueAnswerBytes
                                       << "bytes; it was not read";
        const QString message = L(QStringLiteral("catalogue_answer_too_large"))
                                    .replace(QStringLiteral("{size}"),
                                             isolatedValue(localizedDataSize(AnswerLimits::CatalogueAnswerBytes)));
        finishSearch(generation, videos, page, perPage, PexelsAPIError{kErrorDomain, 0, message});
        return;
    }
    if (HttpFetch::wasCompressed(reply)) {
        const QString encoding = QString::fromLatin1(reply->rawHeader("Content-Encoding"));
        finishSearch(generation, videos, page, perPage,
                     PexelsAPIError{kErrorDomain, 0,
                                    labelledValue(L(QStringLiteral("server_error")),
                                                  QStringLiteral("Content-Encoding: ") + encoding.left(32))});
        return;
    }
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // With no status attribute (no HTTP answer at all) the status reads as 0, which passes every
    // status check and leaves the case to the transport check.
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    if (status == kStatusTooManyRequests) {
        finishSearch(generation, videos, page, perPage, PexelsAPIError{kErrorDomain, status, overQuotaHelpText()});
        return;
    }
    if (status == kStatusUnauthorized) {
        finishSearch(generation, videos, page, perPage, PexelsAPIError{kErrorDomain, status, invalidKeyHelpText()});
        return;
    }
    if (status >= kFirstErrorStatus) {
        finishSearch(generation, videos, page, perPage,
                     PexelsAPIError{kErrorDomain, status,
                                    labelledValue(L(QStringLiteral("server_error")), QString::number(status))});
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        const bool timedOut = reply->property("timedOut").toBool();
        // Qt's own description is English: it goes to the log, the page gets ours.
        qCWarning(lcCatalog).noquote() << "Transport error:" << reply->errorString();
        const PexelsAPIError error{kTransportDomain,
                                   timedOut ? qint64(QNetworkReply::TimeoutError) : qint64(reply->error()),
                                   L(timedOut ? QStringLiteral("request_timeout_check_network")
                                              : QStringLiteral("network_connection_failed_retry"))};
        finishSearch(generation, videos, page, perPage, error);
        return;
    }
    const QByteArray body = reply->readAll();
    // Only an empty 204 counts as "no data". An empty body with any other success status goes on
    // to decode and fails there as unreadable JSON.
    if (body.isEmpty() && status == kStatusNoContent) {
        finishSearch(generation, videos, page, perPage,
                     PexelsAPIError{kErrorDomain, 0, L(QStringLiteral("no_data_received"))});
        return;
    }
    // Decoding runs on a worker; the result comes back to the main thread.
    m_scheduler.runInBackground(
        this, [body, videos, perPage] { return decode(body, videos, perPage); },
        [this, generation, videos, page, perPage](Outcome outcome) {
            finishSearch(generation, videos, page, perPage, outcome);
        });
}

// An answer that counts fewer than no results holds none that can be trusted.
PexelsAPIService::Page PexelsAPIService::noResults(const QString& label, qint64 reported)
{
    qCWarning(lcCatalog).noquote() << label << "answer with a negative total of results (" << reported
                                   << "); taken as no results";
    return Page{};
}

PexelsAPIService::Outcome PexelsAPIService::decode(const QByteArray& body, bool videos, qint64 perPage)
{
    // A page holds what was asked for: more items are dropped before any is made
    // (each would fetch a thumbnail), and the count stays within what can be paged.
    const auto keep
        = [perPage](qsizetype count) { return perPage > 0 ? std::min<qsizetype>(count, qsizetype(perPage)) : count; };
    // A reported 12000 becomes 8000, and any value below 0 would become 0.
    const auto total = [](qint64 reported) { return std::clamp<qint64>(reported, 0, kMaxTotalResults); };
    const QString label = videos ? QStringLiteral("video") : QStringLiteral("photo");
    QString description;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    Page page;
    if (parseError.error != QJsonParseError::NoError) {
        description = QStringLiteral("%1 at offset %2").arg(parseError.errorString()).arg(parseError.offset);
    } else if (!document.isObject()) {
        description = QStringLiteral("the answer is not a JSON object");
    } else if (videos) {
        if (const auto response = PexelsVideosResponse::fromJson(document.object(), &description)) {
            // A negative count discards even the items that did decode.
            if (response->totalResults < 0)
                return noResults(label, response->totalResults);
            for (qsizetype i = 0; i < keep(response->videos.size()); ++i)
                page.items.append(WallpaperItem::fromVideo(response->videos.at(i)));
            page.totalResults = total(response->totalResults);
            return page;
        }
    } else {
        if (const auto response = PexelsPhotosResponse::fromJson(document.object(), &description)) {
            if (response->totalResults < 0)
                return noResults(label, response->totalResults);
            for (qsizetype i = 0; i < keep(response->photos.size()); ++i)
                page.items.append(WallpaperItem::fromPhoto(response->photos.at(i)));
            page.totalResults = total(response->totalResults);
            return page;
        }
    }
    // This is reached on a parse error, an answer that is not an object, or a fromJson failure,
    // which wrote its reason into description.
    qCWarning(lcCatalog).noquote()
        << QStringLiteral("Cannot read the catalogue's %1 answer: %2").arg(label, description);
    QString text;
    // The body is echoed only when it is valid UTF-8, and then only its first 2048 characters plus
    // "...".
    if (decodeUtf8(body, &text)) {
        if (text.size() > kMaxLoggedBody)
            text = text.left(kMaxLoggedBody) + QStringLiteral("...");
        qCDebug(lcCatalog).noquote() << QStringLiteral("The unreadable answer begins: ") + text;
    }
    // The description is for developers: it is in the log line above, not on the page.
    return PexelsAPIError{kErrorDomain, 0, L(QStringLiteral("data_parse_failed"))};
}

void PexelsAPIService::finishSearch(quint64 generation, bool videos, qint64 page, qint64 perPage,
                                    const Outcome& outcome)
{
    // Answers from decode and from the invalid-URL path also land here, so the generation is
    // checked again.
    if (generation != m_generation)
        return;
    m_notices.hideSearching();
    if (const auto* error = std::get_if<PexelsAPIError>(&outcome)) {
        qCWarning(lcCatalog).noquote() << (videos ? QStringLiteral("Video search failed: %1")
                                                  : QStringLiteral("Photo search failed: %1"))
                                              .arg(error->localizedDescription);
        m_lastError = *error;
        QString message = error->localizedDescription;
        // An empty description falls back to the connection-failed text, so the page is not left
        // with a blank error.
        if (message.isEmpty())
            message = L(QStringLiteral("network_connection_failed_retry"));
        setErrorMessage(message);
    } else {
        Page result = std::get<Page>(outcome);
        m_lastError.reset();
        // The page is shuffled each time it is published, so the same page comes back in a
        // different order.
        shuffleWallpaperItems(result.items);
        // Only page 1 updates the total; later pages keep the count the first page reported.
        if (page == 1 && result.totalResults != m_totalResults) {
            m_totalResults = result.totalResults;
            emit totalResultsChanged();
        }
        m_wallpapers = std::move(result.items);
        emit wallpapersChanged();
        if (m_currentPage != page) {
            m_currentPage = page;
            emit currentPageChanged();
        }
        // A full page means more may follow. For example, with perPage 15, 15 items gives true and
        // 14 gives false. A last page that is exactly full still reports more.
        const bool more = m_wallpapers.size() == perPage;
        if (m_hasMorePages != more) {
            m_hasMorePages = more;
            emit hasMorePagesChanged();
        }
    }
    // This runs on both branches, after the properties are set, so searchFinished listeners see
    // the final state.
    setLoading(false);
    emit searchFinished();
}

void PexelsAPIService::handleReachability(QNetworkInformation::Reachability reachability)
{
    // Every reachability except Disconnected counts as available, Unknown included.
    setNetworkAvailable(reachability != QNetworkInformation::Reachability::Disconnected);
}

void PexelsAPIService::setApiKeyPending(bool pending)
{
    m_apiKeyPending = pending;
    if (pending)
        return;
    // The waiters are moved out before they are called, so a callback that registers again lands
    // in a fresh list. Waiters whose context has been destroyed are skipped.
    for (auto& [context, use] : std::exchange(m_keyWaiters, {}))
        if (context)
            use(apiKey());
    // The parked search runs after the waiters. exchange empties the slot before the call, so the
    // search runs once.
    if (m_searchWaitingForKey)
        std::exchange(m_searchWaitingForKey, nullptr)();
}

void PexelsAPIService::whenApiKeyKnown(QObject* context, std::function<void(const QString& key)> use)
{
    // With no key pending, `use` runs at once in this call, even when the key is empty.
    if (!m_apiKeyPending)
        return use(apiKey());
    m_keyWaiters.emplace_back(QPointer<QObject>(context), std::move(use));
}

void PexelsAPIService::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void PexelsAPIService::setErrorMessage(const std::optional<QString>& message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

void PexelsAPIService::setNetworkAvailable(bool available)
{
    if (m_isNetworkAvailable == available)
        return;
    m_isNetworkAvailable = available;
    emit isNetworkAvailableChanged();
}

} // namespace muralis
