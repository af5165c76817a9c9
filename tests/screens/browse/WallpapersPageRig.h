#pragma once

// The online page over a catalogue client and a media cache that talk to a local
// server, on a virtual clock; optionally the real engine and download store behind it.

#include "catalog/CacheManager.h"
#include "catalog/DataManager.h"
#include "catalog/PexelsAPIService.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "engine/DisplayManager.h"
#include "engine/WallpaperManager.h"
#include "platform/NotificationCenter.h"
#include "platform/fake/FakeDisplays.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeUserDefaults.h"
#include "screens/browse/WallpaperGridItem.h"
#include "screens/browse/WallpaperGridView.h"
#include "screens/browse/WallpapersView.h"
#include "support/CatalogueFixtures.h"
#include "support/PumpUntil.h"
#include "support/TestHttpServer.h"
#include "support/VideoRig.h"

#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace muralis::test {

using namespace std::chrono_literals;


inline const QString kKey = QStringLiteral("default0key0for0tests0000000000000000000000000000000001");

// Collects the page's "search issued" log lines ("📱 performSearch ...") in order.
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
        static const QString marker = QStringLiteral("performSearch 被调用 - query: ");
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

// The page over a catalogue client and a media cache that talk to a local server,
// on a virtual clock.
struct PageRig {
    QTemporaryDir dir;
    FakeScheduler scheduler;
    NotificationCenter center;
    GlobalNotificationManager notices{scheduler, center};
    TestHttpServer server;
    PexelsAPIService catalogue{PexelsAPIService::Endpoints{kKey, server.url(QStringLiteral("/v1")).toString(),
                                                           server.url(QStringLiteral("/videos")).toString(),
                                                           QStringLiteral("https://www.pexels.com/api/")},
                               [] { return QString(); }, notices, scheduler, false};
    CacheManager cache{dir.filePath(QStringLiteral("documents")), scheduler, center, notices,
                       [] { return CacheCleanupFrequency::weekly; }};
    FakeDisplays displays;
    DisplayManager displayManager{displays, scheduler};
    QList<QPair<QString, DisplayTarget>> setRequests;
    std::unique_ptr<QWidget> host;   // a plain light window behind the page
    WallpapersView* page = nullptr;

    PageRig()
    {
        CatalogueFixtures::serveMedia(server);
        // Each photo in its own colour, so the grid shows which card is which.
        server.route("GET", QStringLiteral("/media/photos/*"), [](const HttpRequest& request) {
            const int id = request.path.section(QLatin1Char('/'), 3, 3).toInt();
            return HttpResponse::bytes(CatalogueFixtures::jpeg(QSize(300, 200), QColor::fromHsv((id * 37) % 360, 120, 200)),
                                       "image/jpeg");
        });
        displays.setScreens({FakeDisplays::screen(1, QStringLiteral("Left"), {0, 0, 1920, 1080})});
    }

    BrowseServices services()
    {
        BrowseServices s;
        s.catalogue = &catalogue;
        s.cache = &cache;
        s.displays = &displayManager;
        s.notices = &notices;
        s.scheduler = &scheduler;
        s.setWallpaper = [this](const WallpaperItem& item, const DisplayTarget& target,
                                BrowseServices::SetWallpaperCompletion done) {
            setRequests.append({item.id, target});
            done(true, std::nullopt);
        };
        return s;
    }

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

    WallpapersView& show(QSize size = QSize(1100, 820))
    {
        return show(services(), size);
    }
    WallpapersView& show(const BrowseServices& with, QSize size = QSize(1100, 820))
    {
        host = std::make_unique<QWidget>();
        QPalette palette = host->palette();
        palette.setColor(QPalette::Window, QColor(0xe9, 0xed, 0xf5));
        host->setPalette(palette);
        host->setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        page = new WallpapersView(with, host.get());
        layout->addWidget(page);
        host->resize(size);
        host->show();
        [&] { QVERIFY(QTest::qWaitForWindowExposed(host.get())); }();
        return *page;
    }

    template <typename Predicate>
    bool pumpUntil(Predicate done, int timeoutMs = 10000)
    {
        return test::pumpUntil(scheduler, std::move(done), timeoutMs);
    }
    bool searchDone() { return pumpUntil([this] { return !catalogue.isLoading(); }); }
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
};

inline QStringList photoIds(qint64 first, int count)
{
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids.append(QStringLiteral("photo_%1").arg(first + i));
    ids.sort();
    return ids;
}


// The real engine and download store behind a page rig; the desktop is the caller's.
struct EngineRig {
    EngineRig(PageRig& rig, DesktopBackground& desktop)
        : localization{defaults, rig.center, {QStringLiteral("en-US")}}
        , library(rig.dir.filePath(QStringLiteral("documents")), rig.scheduler, rig.center, rig.notices, localization)
        , video(rig.displays, rig.displayManager, rig.scheduler, rig.center)
        , engine(rig.displayManager, *video.manager, desktop, WallpaperManager::libraryFor(library), rig.notices,
                 localization, rig.scheduler, rig.center, rig.dir.filePath(QStringLiteral("Wallpapers")))
        , m_rig(rig)
    {
        library.setMainScreenPixels([] { return std::optional<QSize>(QSize(1920, 1080)); });
    }

    // The page's services with the engine and the store in place.
    BrowseServices services()
    {
        BrowseServices s = m_rig.services();
        s.library = &library;
        s.setWallpaper = [this](const WallpaperItem& item, const DisplayTarget& target,
                                BrowseServices::SetWallpaperCompletion done) {
            engine.setWallpaper(item, target, std::move(done));
        };
        return s;
    }

    // Runs the clock in steps of 100 ms until the set-wallpaper success notice shows.
    bool waitForSuccessNotice()
    {
        const QString text = localization.localizedString(QStringLiteral("wallpaper_set_success"));
        return m_rig.pumpUntil([&] {
            m_rig.scheduler.advance(100ms);
            const auto entries = m_rig.notices.activeNotifications();
            return std::any_of(entries.cbegin(), entries.cend(), [&](const auto& entry) {
                return entry.key.startsWith(QLatin1String("success_")) && entry.item.message == text;
            });
        });
    }

    FakeUserDefaults defaults;
    LocalizationManager localization;
    DataManager library;
    VideoRig video;
    WallpaperManager engine;

private:
    PageRig& m_rig;
};

} // namespace muralis::test
