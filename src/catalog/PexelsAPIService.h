#pragma once

#include "catalog/PexelsAPIError.h"
#include "catalog/WallpaperCategory.h"
#include "catalog/WallpaperItem.h"
#include "catalog/WallpaperOrientation.h"
#include "catalog/WallpaperType.h"
#include "platform/Scheduler.h"

#include <QList>
#include <QNetworkInformation>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace muralis {

class AppConfig;
class GlobalNotificationManager;

// The client of the online stock-media catalogue: turns a search (text, category,
// orientation, type, page) into one photo or video search request, decodes the
// answer off the main thread and publishes the page's items in random order with
// the loading, paging, error and network state.
//
// Only the newest search publishes: an answer to an older search is dropped, and
// starting a search cancels the request of the one before.
class PexelsAPIService final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds RequestTimeout{30'000};

    // Where the catalogue lives and the key to use when the user has none.
    struct Endpoints {
        QString defaultApiKey;
        QString baseURL;       // photo search base, ".../v1"
        QString videosBaseURL; // video search base, ".../videos"
        QString apiSignUpPage; // named in the help texts of a rejected key or an exhausted quota

        static Endpoints fromConfig(const AppConfig& config);
    };
    // The user's own key from the settings (empty or blank: none).
    using ApiKeyProvider = std::function<QString()>;

    // `watchNetwork`: follow the system's reachability (tests pass false and call
    // handleReachability themselves).
    PexelsAPIService(Endpoints endpoints, ApiKeyProvider userApiKey, GlobalNotificationManager& notices,
                     Scheduler& scheduler, bool watchNetwork = true, QObject* parent = nullptr);
    ~PexelsAPIService() override;

    // Main thread. The outcome is published in the properties; searchFinished()
    // follows once the newest search has published, also when it ended without
    // being sent (offline, no key), then at once.
    void searchWallpapers(const QString& query, WallpaperCategory category, WallpaperOrientation orientation,
                          WallpaperType type, qint64 page, qint64 perPage);

    // The user's key when it is not blank, else the default key (both trimmed); empty: none.
    QString apiKey() const;
    // Whether a default key (not blank) was configured for users without one of their own.
    bool hasDefaultApiKey() const { return !m_endpoints.defaultApiKey.trimmed().isEmpty(); }

    // While the user's key is still being read (from the keyring), a search that
    // has no key yet waits for it instead of failing; the newest such search runs
    // when this is set back to false.
    void setApiKeyPending(bool pending);
    bool isWaitingForApiKey() const { return bool(m_searchWaitingForKey); }
    // Calls `use` with the key in use (apiKey()) once it is known: at once, or when
    // the user's key has been read. Nothing happens when `context` is gone by then.
    void whenApiKeyKnown(QObject* context, std::function<void(const QString& key)> use);

    const QList<WallpaperItem>& wallpapers() const { return m_wallpapers; }
    bool isLoading() const { return m_isLoading; }
    qint64 currentPage() const { return m_currentPage; }
    qint64 totalResults() const { return m_totalResults; }
    bool hasMorePages() const { return m_hasMorePages; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    bool isNetworkAvailable() const { return m_isNetworkAvailable; }
    // The error behind the last failed search, for diagnostics (the probe).
    const std::optional<PexelsAPIError>& lastError() const { return m_lastError; }

    // The text sent as "query": the query, then one blank and the category's terms
    // unless the category is `all`.
    static QString buildSearchQuery(const QString& query, WallpaperCategory category);
    // The request address; nothing when the base is not a fetchable address.
    static std::optional<QUrl> searchUrl(const QString& base, const QString& searchText, qint64 page, qint64 perPage,
                                         WallpaperOrientation orientation);
    // A uniform random permutation from the system's secure random source.
    static void shuffleWallpaperItems(QList<WallpaperItem>& items);

    // The help texts of status 429 and 401.
    QString overQuotaHelpText() const;
    QString invalidKeyHelpText() const;

public slots:
    void handleReachability(QNetworkInformation::Reachability reachability);

signals:
    void wallpapersChanged();
    void isLoadingChanged();
    void currentPageChanged();
    void totalResultsChanged();
    void hasMorePagesChanged();
    void errorMessageChanged();
    void isNetworkAvailableChanged();
    void searchFinished();

private:
    struct Page {
        QList<WallpaperItem> items;
        qint64 totalResults = 0;
    };
    using Outcome = std::variant<PexelsAPIError, Page>;

    void startRequest(quint64 generation, const QUrl& url, const QString& key, bool videos, qint64 page,
                      qint64 perPage);
    void onReplyFinished(QNetworkReply* reply, quint64 generation, bool videos, qint64 page, qint64 perPage);
    // At most `perPage` items are kept, and the count reported is capped at what the
    // catalogue can serve.
    static Outcome decode(const QByteArray& body, bool videos, qint64 perPage);
    static Page noResults(const QString& label, qint64 reported);
    void finishSearch(quint64 generation, bool videos, qint64 page, qint64 perPage, const Outcome& outcome);
    void cancelRunningRequest();

    void setLoading(bool loading);
    void setErrorMessage(const std::optional<QString>& message);
    void setNetworkAvailable(bool available);

    Endpoints m_endpoints;
    ApiKeyProvider m_userApiKey;
    GlobalNotificationManager& m_notices;
    Scheduler& m_scheduler;
    QNetworkAccessManager* m_network;

    QList<WallpaperItem> m_wallpapers;
    bool m_isLoading = false;
    qint64 m_currentPage = 1;
    qint64 m_totalResults = 0;
    bool m_hasMorePages = true;
    std::optional<QString> m_errorMessage;
    bool m_isNetworkAvailable = true;
    std::optional<PexelsAPIError> m_lastError;

    bool m_apiKeyPending = false;
    std::function<void()> m_searchWaitingForKey;
    std::vector<std::pair<QPointer<QObject>, std::function<void(const QString&)>>> m_keyWaiters;

    quint64 m_generation = 0; // the newest search; older answers are dropped
    QPointer<QNetworkReply> m_runningReply;
    TaskHandle m_runningTimeout;
};

} // namespace muralis
