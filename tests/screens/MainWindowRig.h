#pragma once

// The program's main window with every page, over a ProgramRig: a stand-in
// catalogue of photos and videos on several pages, a library with favourites and
// downloads, and a local folder of two pictures.

#include "app/ContentView.h"
#include "app/ContentViewWithLaunchScreen.h"
#include "app/DetailView.h"
#include "app/MainWindow.h"
#include "app/PageRegistry.h"
#include "catalog/DownloadQueue.h"
#include "catalog/LibraryStore.h"
#include "catalog/PexelsAPIService.h"
#include "core/LocalizationManager.h"
#include "core/SettingsManager.h"
#include "kit/CardGrid.h"
#include "screens/ScreenPages.h"
#include "screens/browse/WallpaperGridView.h"
#include "screens/browse/WallpapersView.h"
#include "support/CatalogueFixtures.h"
#include "support/ProgramRig.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace muralis::test {

// The grid of cards on show in `window`, if any.
inline CardGrid* shownGrid(QWidget* window)
{
    for (CardGrid* grid : window->findChildren<CardGrid*>())
        if (grid->isVisible() && !grid->gridCards().isEmpty())
            return grid;
    return nullptr;
}

struct MainWindowRig : ProgramRig {
    static constexpr int Photos = 5;
    static constexpr int Videos = 2;
    static constexpr int TotalResults = 60; // four pages: the pager shows its numbers, Next and Last

    PageRegistry pages;
    QTemporaryDir localFolder;
    std::unique_ptr<MainWindow> window;

    explicit MainWindowRig(ServicesRig::Options options = {}) : ProgramRig(std::move(options))
    {
        registerScreenPages(pages);
        QList<QJsonObject> photos;
        for (int i = 1; i <= Photos; ++i)
            photos << CatalogueFixtures::photo(i, rig.server.url());
        QList<QJsonObject> videos;
        for (int i = 1; i <= Videos; ++i)
            videos << CatalogueFixtures::video(1000 + i, rig.server.url());
        rig.server.route("GET", QStringLiteral("/v1/search"),
                         HttpResponse::json(CatalogueFixtures::photosPage(photos, 1, 15, TotalResults)));
        rig.server.route("GET", QStringLiteral("/videos/search"),
                         HttpResponse::json(CatalogueFixtures::videosPage(videos, 1, 15, TotalResults)));
        for (int i = 0; i < 2; ++i)
            localPicture(QStringLiteral("local %1.png").arg(i + 1), QColor::fromHsv(40 + 120 * i, 120, 200));
        settings().setLocalWallpaperPath(QUrl::fromLocalFile(localFolder.path()));
    }

    // A picture of one colour in the local folder.
    void localPicture(const QString& name, QColor color)
    {
        QImage picture(320, 180, QImage::Format_RGB32);
        picture.fill(color);
        picture.save(localFolder.filePath(name));
    }

    LocalizationManager& localization() { return app().localization(); }

    // Items of the catalogue in the library: two favourites, two downloads.
    bool stockLibrary()
    {
        app().catalogue().searchWallpapers(QStringLiteral("test"), WallpaperCategory::all,
                                           WallpaperOrientation::allOrientations, WallpaperType::allTypes, 1, 15);
        if (!rig.pumpUntil([this] { return app().catalogue().wallpapers().size() == Photos; }))
            return false;
        const QList<WallpaperItem> items = app().catalogue().wallpapers();
        LibraryStore& library = app().library();
        library.toggleFavorite(items.at(0));
        library.toggleFavorite(items.at(1));
        app().downloads().downloadWallpaper(items.at(2), QStringLiteral("large"));
        app().downloads().downloadWallpaper(items.at(3), QStringLiteral("large"));
        return rig.pumpUntil([&] { return library.downloadedItems().size() == 2; });
    }

    MainWindow& open(MenuItem page)
    {
        window = std::make_unique<MainWindow>(app(), pages, false, page);
        window->resize(1280, 860);
        window->show();
        [&] {
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window.get()));
        }();
        return *window;
    }
    ContentView* content() { return window->content()->contentView(); }

    // The page's content has come: the first search, the library's cards, the folder's scan.
    bool pageReady(MenuItem page)
    {
        return rig.pumpUntil([&] {
            rig.scheduler.advance(std::chrono::milliseconds(100));
            switch (page) {
            case MenuItem::wallpapers: {
                auto* view = window->findChild<WallpapersView*>();
                return view && view->gridView()->cards().size() == Photos && view->isPaginationShown();
            }
            case MenuItem::downloads:
            case MenuItem::favorites:
            case MenuItem::local:
                return shownGrid(window.get()) && shownGrid(window.get())->gridCards().size() == 2;
            default:
                return true;
            }
        });
    }
};

} // namespace muralis::test
