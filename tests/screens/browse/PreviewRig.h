#pragma once

// The preview sheet over every real service (ServicesRig): the catalogue's media
// served by the local server, items made from the catalogue fixtures, and helpers
// to open a sheet, wait for its media and read its notices.

#include "catalog/DownloadQueue.h"
#include "catalog/LibraryStore.h"
#include "catalog/PexelsPhoto.h"
#include "catalog/PexelsVideo.h"
#include "catalog/PreviewVideos.h"
#include "catalog/UpdateManager.h"
#include "core/GlobalNotificationManager.h"
#include "kit/Motion.h"
#include "screens/browse/WallpaperPreviewView.h"
#include "support/CatalogueFixtures.h"
#include "support/NoticeChecks.h"
#include "support/ServicesRig.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace muralis::test {

using namespace std::chrono_literals;

struct PreviewRig : ServicesRig {
    QPointer<WallpaperPreviewView> sheet;

    PreviewRig()
    {
        CatalogueFixtures::serveMedia(server);
        // A downloaded clip is checked to its end.
        mediaProbe.setVideoContent(CatalogueFixtures::servedClip(), QSize(320, 180), 1000,
                                   QImage(32, 18, QImage::Format_RGB32));
        [&] { QVERIFY(pumpUntil([&] { return app().library().isLoaded(); })); }();
    }
    ~PreviewRig()
    {
        if (sheet)
            delete sheet.data();
    }

    WallpaperItem photo(qint64 id, QSize size = QSize(1920, 1080))
    {
        return WallpaperItem::fromPhoto(*PexelsPhoto::fromJson(CatalogueFixtures::photo(id, server.url(), size)));
    }
    WallpaperItem video(qint64 id)
    {
        return WallpaperItem::fromVideo(*PexelsVideo::fromJson(CatalogueFixtures::video(id, server.url())));
    }

    // Lets the update service allow the photographer's credit.
    void allowCredit()
    {
        QJsonObject answer{{QStringLiteral("version"), QStringLiteral("1.0.0")},
                           {QStringLiteral("download_url"), QStringLiteral("https://example.com")},
                           {QStringLiteral("release_notes"), QStringLiteral("")},
                           {QStringLiteral("release_date"), QStringLiteral("2026-01-01")},
                           {QStringLiteral("file_size"), QStringLiteral("1 MB")},
                           {QStringLiteral("pexels_show"), true}};
        server.route("GET", QStringLiteral("/app/update/check.php"),
                     HttpResponse::json(QJsonDocument(answer).toJson()));
        app().updates().checkForUpdates();
        [&] { QVERIFY(pumpUntil([&] { return app().updates().isPexelsShowEnabled(); })); }();
    }

    // Opens the sheet of `item` over the host window, as the online page does.
    WallpaperPreviewView& open(const WallpaperItem& item)
    {
        if (!host->isVisible()) {
            host->resize(1100, 820);
            host->show();
            [&] { QVERIFY(QTest::qWaitForWindowExposed(host.get())); }();
        }
        sheet = new WallpaperPreviewView(item, WallpaperPreviewServices::from(pageServices()));
        context.presentSheet(sheet);
        [&] { QVERIFY(QTest::qWaitForWindowExposed(sheet)); }();
        return *sheet;
    }
    // Runs the clock until the sheet's media is in.
    bool mediaShown()
    {
        return pumpUntil([&] {
            scheduler.advance(20ms);
            return sheet && sheet->areaState() == WallpaperPreviewView::PreviewAreaState::media
                && (!sheet->previewImage().isNull() || sheet->player());
        });
    }
    // Downloads `item` at `key` into the library and waits for its file.
    bool download(const WallpaperItem& item, const QString& key)
    {
        app().downloads().downloadWallpaper(item, key);
        return pumpUntil([&] {
            scheduler.advance(50ms);
            return app().library().localFilePath(item, key).has_value()
                && !app().downloads().isDownloading(DownloadQueue::downloadIdFor(item, key));
        });
    }
    int requestsFor(const QString& pathPart) const
    {
        int count = 0;
        for (const HttpRequest& request : server.requests())
            count += request.path.contains(pathPart);
        return count;
    }
    bool hasNotice(const QString& prefix, const QString& text)
    {
        for (const NotificationEntry& entry : app().notices().activeNotifications())
            if (entry.key.startsWith(prefix) && entry.item.message == text)
                return true;
        return false;
    }
    bool waitForNotice(const QString& prefix, const QString& text)
    {
        return pumpUntil([&] {
            scheduler.advance(100ms);
            return hasNotice(prefix, text);
        });
    }
    // The library says where one of its downloads stands.
    void postProgress(const DownloadProgress& update) { emit app().downloads().downloadProgressUpdated(update); }
};

} // namespace muralis::test
