#pragma once

// The online page over the program's services, on a virtual clock.

#include "catalog/DownloadQueue.h"
#include "catalog/LibraryStore.h"
#include "catalog/PexelsAPIService.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "engine/DisplayManager.h"
#include "engine/WallpaperManager.h"
#include "screens/browse/WallpaperGridItem.h"
#include "screens/browse/WallpaperGridView.h"
#include "screens/browse/WallpapersView.h"
#include "support/CatalogueFixtures.h"
#include "support/ServicesRig.h"

#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace muralis::test {

using namespace std::chrono_literals;

// Collects the page's "Search issued" log lines in order.
class SearchLog {
public:
    SearchLog()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&SearchLog::handle);
    }
    ~SearchLog()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList queries;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        static const QString marker = QStringLiteral("Search issued: query: ");
        const qsizetype at = message.indexOf(marker);
        if (s_current && at >= 0) {
            const QString rest = message.mid(at + marker.size());
            s_current->queries.append(rest.left(rest.indexOf(QStringLiteral(", category:"))));
        }
        if (s_current && s_current->m_previous)
            s_current->m_previous(type, context, message);
    }
    static inline SearchLog* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
};

// The online page over the program's services (ServicesRig): the catalogue client
// and the media cache talk to a local server, on a virtual clock; behind the cards
// are the real wallpaper engine and download store, with the rig's desktop.
struct PageRig : ServicesRig {
    explicit PageRig(ServicesRig::Options options = {}) : ServicesRig(options)
    {
        CatalogueFixtures::serveMedia(server);
        // Each photo in its own colour, so the grid shows which card is which.
        server.route("GET", QStringLiteral("/media/photos/*"), [](const HttpRequest& request) {
            const int id = request.path.section(QLatin1Char('/'), 3, 3).toInt();
            return HttpResponse::bytes(
                CatalogueFixtures::jpeg(QSize(300, 200), QColor::fromHsv((id * 37) % 360, 120, 200)), "image/jpeg");
        });
    }

    PexelsAPIService& catalogue = app().catalogue();
    DisplayManager& displayManager = app().displays();
    GlobalNotificationManager& notices = app().notices();
    WallpapersView* page = nullptr;

    // Photos `first` .. `first + count - 1` as one answer of the photo search.
    void servePhotos(int count, qint64 first = 1, qint64 total = 500, int delayMs = 0)
    {
        HttpResponse answer = HttpResponse::json(CatalogueFixtures::photosPage(photos(count, first), 1, 15, total));
        answer.delayMs = delayMs;
        server.route("GET", QStringLiteral("/v1/search"), answer);
    }
    QList<QJsonObject> photos(int count, qint64 first)
    {
        QList<QJsonObject> list;
        for (int i = 0; i < count; ++i)
            list.append(CatalogueFixtures::photo(first + i, server.url()));
        return list;
    }

    // The page, as the page registry builds it, in the host window.
    WallpapersView& show(QSize size = QSize(1100, 820))
    {
        page = new WallpapersView(context, host.get());
        return ServicesRig::show(page, size);
    }

    bool searchDone()
    {
        return pumpUntil([this] { return !catalogue.isLoading(); });
    }
    // The search the page starts 0.1 s after it appears, to its end.
    bool firstSearchDone()
    {
        scheduler.advance(100ms);
        return searchDone();
    }
    bool thumbnailsShown()
    {
        return pumpUntil([this] {
            const auto cards = page->gridView()->cards();
            return !cards.isEmpty()
                && std::all_of(cards.cbegin(), cards.cend(), [](WallpaperGridItem* c) { return c->hasThumbnail(); });
        });
    }
    // The newest catalogue request (media requests left out).
    HttpRequest lastSearch() const
    {
        const QList<HttpRequest> all = server.requests();
        for (auto it = all.crbegin(); it != all.crend(); ++it)
            if (it->path.endsWith(QLatin1String("/search")))
                return *it;
        return {};
    }
    QStringList shownIds() const
    {
        QStringList ids;
        for (const WallpaperItem& item : page->gridView()->wallpapers())
            ids.append(item.id);
        ids.sort();
        return ids;
    }

    // Runs the clock in steps of 100 ms until the set-wallpaper success notice shows.
    bool waitForSuccessNotice()
    {
        const QString text = app().localization().localizedString(QStringLiteral("wallpaper_set_success"));
        return pumpUntil([&] {
            scheduler.advance(100ms);
            const auto entries = notices.activeNotifications();
            return std::any_of(entries.cbegin(), entries.cend(), [&](const auto& entry) {
                return entry.key.startsWith(QLatin1String("success_")) && entry.item.message == text;
            });
        });
    }
};

inline QStringList photoIds(qint64 first, int count)
{
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids.append(QStringLiteral("photo_%1").arg(first + i));
    ids.sort();
    return ids;
}

} // namespace muralis::test
