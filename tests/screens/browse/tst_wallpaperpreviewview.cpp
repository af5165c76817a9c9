#include "app/display/DisplayOptionRow.h"
#include "app/display/DisplaySelectionPopover.h"
#include "app/display/DisplaySelectionView.h"
#include "catalog/CacheFolder.h"
#include "catalog/DownloadQueue.h"
#include "catalog/LibraryStore.h"
#include "catalog/PreviewVideos.h"
#include "catalog/ThumbnailCache.h"
#include "core/LocalizationManager.h"
#include "engine/DisplayManager.h"
#include "engine/WallpaperManager.h"
#include "kit/CircularProgressView.h"
#include "kit/CloseButton.h"
#include "kit/GlobalFloatingNotification.h"
#include "kit/NoticeCardFrame.h"
#include "kit/Palette.h"
#include "kit/SheetButton.h"
#include "kit/VideoPlayerView.h"
#include "kit/WallpaperSettingOverlay.h"
#include "screens/browse/CustomResolutionView.h"
#include "screens/browse/DownloadMenuRow.h"
#include "screens/browse/DownloadProgressPanel.h"
#include "screens/browse/PhotographerCredit.h"
#include "screens/browse/PreviewActionBar.h"
#include "screens/browse/PreviewActionButton.h"
#include "screens/browse/PreviewFullScreenLayer.h"
#include "screens/browse/PreviewImageView.h"
#include "screens/browse/PreviewRig.h"
#include "screens/browse/PreviewVideoBox.h"
#include "screens/browse/VideoResolutionOverlay.h"
#include "screens/browse/WallpaperFilterView.h"
#include "screens/browse/WallpaperGridItem.h"
#include "screens/browse/WallpaperGridView.h"
#include "screens/browse/WallpapersView.h"
#include "support/LogCapture.h"
#include "support/OpenFiles.h"
#include "support/TestMain.h"

#include <QAccessible>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopeGuard>

namespace tst_wallpaperpreviewview {

using namespace muralis;
using namespace muralis::test;

namespace {

DownloadStats stats(qint64 done, qint64 total, double speed, const QDateTime& start)
{
    DownloadStats s;
    s.bytesDownloaded = done;
    s.totalBytes = total;
    s.downloadSpeed = speed;
    s.startTime = start;
    return s;
}

// The pointer moves to `at` over `widget` (delivered at once).
void movePointer(QWidget* widget, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

QString save(QWidget* widget, const QString& name)
{
    const QString path = outputFolder() + QStringLiteral("/") + name + QStringLiteral(".png");
    widget->grab().save(path);
    return path;
}

} // namespace

class TestWallpaperPreviewView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Motion::setEnabled(false); }
    void loadsThePhotoAndKeepsItAsThumbnail_data();
    void loadsThePhotoAndKeepsItAsThumbnail();
    void failedPhotoEndsTheSpinnerQuietly();
    void videoComesFromTheCacheOrADownload_data();
    void videoComesFromTheCacheOrADownload();
    void videoWithoutAnAddressShowsNothing();
    void refusedVideoSaysWhyAndStreamsNothing();
    void followsTheItemsProgressOnly_data();
    void followsTheItemsProgressOnly();
    void downloadFromTheMenuEndsWithACheckMark();
    void downloadedSizeStartsNothing();
    void menuOpensAndClosesOnTime();
    void chevronOpensTheMenuWithItsNoteWhole_data();
    void chevronOpensTheMenuWithItsNoteWhole();
    void setsOnOneDisplay_data();
    void setsOnOneDisplay();
    void handsTwoDisplaysToTheChoiceWindow();
    void favouriteFollowsTheLibrary();
    void barButtonsNeverOverlapInAnyLanguage_data();
    void barButtonsNeverOverlapInAnyLanguage();
    void fullScreenCloseButtonHidesItself();
    void customSizeDownloadsTheCoveringSize();
    void chosenSizeArrivesAsThatSize_data();
    void chosenSizeArrivesAsThatSize();
    void sizesShownAreTheSizesKept();
    void whatThePersonChoseIsKeptAndSet_data();
    void whatThePersonChoseIsKeptAndSet();
    void customSizeSheetIsAsLargeAsItsContent_data();
    void customSizeSheetIsAsLargeAsItsContent();
    void videoMenuListsItsRenditions();
    void closingStopsEverything();
    void closingStopsTheVideoTransfer();
    void resolutionMarksAreNotWorkedOutPerFrame();
    void cornersMirrorInARightToLeftWindow_data();
    void cornersMirrorInARightToLeftWindow();
    void creditHidesOnTheMediaAndStaysReachable();
    void noticesMissEveryControlAndShowOnce_data();
    void noticesMissEveryControlAndShowOnce();
    void closeButtonTakesTheClickAboveTheMedia_data();
    void closeButtonTakesTheClickAboveTheMedia();
    void cardClicksOpenPreviewsThatOutliveTheGrid();
    void screenshots();
};

void TestWallpaperPreviewView::loadsThePhotoAndKeepsItAsThumbnail_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("fetched"); // the size asked of the server, "w=...&h=...", or the whole original
    QTest::newRow("landscape: the preview size") << QSize(1920, 1080) << "w=1880&h=105";
    QTest::newRow("square: the preview size") << QSize(1600, 1600) << "w=1300&h=1300";
    QTest::newRow("portrait: the original") << QSize(1200, 1800) << "full=1200x1800";
}

void TestWallpaperPreviewView::loadsThePhotoAndKeepsItAsThumbnail()
{
    QFETCH(QSize, size);
    QFETCH(QString, fetched);
    PreviewRig rig;
    const WallpaperItem item = rig.photo(11, size);
    WallpaperPreviewView& sheet = rig.open(item);
    QCOMPARE(sheet.areaState(), WallpaperPreviewView::PreviewAreaState::spinner);
    QVERIFY(rig.mediaShown());
    QVERIFY(rig.server.requests().last().query.toString().contains(fetched));
    QVERIFY(sheet.imageView()->isVisible());
    // The picture becomes the item's thumbnail, no larger than a thumbnail.
    const QImage thumbnail = rig.app().thumbnails().memoryThumbnail(item);
    QVERIFY(!thumbnail.isNull());
    QVERIFY(thumbnail.width() <= ThumbnailCache::previewThumbnailBox.width());
    QVERIFY(thumbnail.height() <= ThumbnailCache::previewThumbnailBox.height());
}

void TestWallpaperPreviewView::failedPhotoEndsTheSpinnerQuietly()
{
    PreviewRig rig;
    rig.server.route("GET", QStringLiteral("/media/photos/*"), HttpResponse::notFound());
    WallpaperPreviewView& sheet = rig.open(rig.photo(12));
    QVERIFY(rig.pumpUntil([&] { return !sheet.isLoading(); }));
    QVERIFY(sheet.previewImage().isNull());
    QVERIFY(!sheet.imageView()->isVisible());
    QVERIFY(errorNotices(rig.app().notices()).isEmpty());
    // The dark sheet says so where the photo would be.
    QCOMPARE(sheet.previewProblem(), L(QStringLiteral("preview_not_loaded")));
    QVERIFY(sheet.problemLabel()->isVisible());
    QCOMPARE(sheet.problemLabel()->text(), sheet.previewProblem());
}

void TestWallpaperPreviewView::videoComesFromTheCacheOrADownload_data()
{
    QTest::addColumn<bool>("cached");
    QTest::newRow("kept from an earlier preview: no download") << true;
    QTest::newRow("not kept: downloaded with progress") << false;
}

void TestWallpaperPreviewView::videoComesFromTheCacheOrADownload()
{
    QFETCH(bool, cached);
    PreviewRig rig;
    const WallpaperItem item = rig.video(21);
    if (cached) {
        const QString clip = CatalogueFixtures::makeMp4(rig.dir.path());
        if (clip.isEmpty())
            QSKIP("ffmpeg is not available");
        QVERIFY(QFile::copy(clip, rig.app().previewVideos().videoFile(item.id, QStringLiteral("medium"))));
    }
    WallpaperPreviewView& sheet = rig.open(item);
    bool sawProgress = sheet.isDownloading();
    QObject::connect(&rig.app().notices(), &GlobalNotificationManager::activeNotificationsChanged, &sheet,
                     [&] { sawProgress = sawProgress || sheet.isDownloading(); });
    QCOMPARE(sheet.areaState() == WallpaperPreviewView::PreviewAreaState::downloadProgress, !cached);
    QVERIFY(rig.mediaShown());
    QCOMPARE(sawProgress, !cached);
    QCOMPARE(rig.requestsFor(QStringLiteral(".mp4")), cached ? 0 : 1);
    QVERIFY(!sheet.isDownloading());
    // The preview plays, muted, with its list of renditions.
    QVERIFY(rig.pumpUntil([&] { return sheet.player()->isPlaying(); }));
    QVERIFY(!sheet.player()->mediaPlayer().audioOutput());
    QVERIFY(sheet.videoBox()->isVisible());
    QCOMPARE(sheet.videoBox()->resolutionOverlay()->shownRows().size(), 3);
}

void TestWallpaperPreviewView::videoWithoutAnAddressShowsNothing()
{
    PreviewRig rig;
    WallpaperItem item = rig.video(22);
    item.originalUrl.clear();
    WallpaperPreviewView& sheet = rig.open(item);
    rig.scheduler.runPending();
    QVERIFY(!sheet.isLoading());
    QVERIFY(!sheet.isDownloading());
    QVERIFY(!sheet.player());
    QCOMPARE(sheet.areaState(), WallpaperPreviewView::PreviewAreaState::media);
    QVERIFY(!sheet.videoBox()->isVisible());
    QVERIFY(rig.app().notices().activeNotifications().isEmpty());
}

// A preview video whose address redirects to another server (an internal service on
// another port) is refused by the program's fetch, and the sheet says why where the
// video would play. Nothing asks the other server: no player is handed the address
// to stream it around the fetch's rules.
void TestWallpaperPreviewView::refusedVideoSaysWhyAndStreamsNothing()
{
    PreviewRig rig;
    TestHttpServer elsewhere;
    elsewhere.route("GET", QStringLiteral("/secret.mp4"),
                    HttpResponse::bytes(CatalogueFixtures::mp4Bytes(QByteArray(4096, 's')), "video/mp4"));
    rig.server.route("GET", QStringLiteral("/moved/*"),
                     HttpResponse::text("moved", 302)
                         .withHeader("Location", elsewhere.url(QStringLiteral("/secret.mp4")).toEncoded()));
    WallpaperItem item = rig.video(23);
    item.originalUrl = rig.server.url(QStringLiteral("/moved/23.mp4")).toString();

    WallpaperPreviewView& sheet = rig.open(item);
    QVERIFY(rig.pumpUntil([&] {
        rig.scheduler.advance(20ms);
        return !sheet.isLoading() && !sheet.isDownloading();
    }));
    QCOMPARE(sheet.previewProblem(), L(QStringLiteral("download_redirect_refused")));
    QVERIFY(sheet.problemLabel()->isVisible());
    QVERIFY(!sheet.player());
    QVERIFY(!sheet.videoBox()->isVisible());
    QTest::qWait(300); // a player streaming the address would ask now
    QCOMPARE(elsewhere.requestCount(), 0);
    QCOMPARE(rig.requestsFor(QStringLiteral("/moved/")), 1);
}

void TestWallpaperPreviewView::followsTheItemsProgressOnly_data()
{
    QTest::addColumn<DownloadProgress>("update");
    QTest::addColumn<bool>("fromCache"); // a preview's download, else the library's
    QTest::addColumn<bool>("moves");
    const QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
    const DownloadStats s = stats(50, 100, 10, start);
    QTest::newRow("its download") << DownloadProgress{QStringLiteral("photo_1_large"), 0.5, s} << false << true;
    QTest::newRow("its preview's download")
        << DownloadProgress{QStringLiteral("video_photo_1_medium"), 0.5, s} << true << true;
    QTest::newRow("photo_12's download") << DownloadProgress{QStringLiteral("photo_12_large"), 0.5, s} << false
                                         << false;
    QTest::newRow("no statistics") << DownloadProgress{QStringLiteral("photo_1_large"), 0.5, std::nullopt} << false
                                   << false;
}

void TestWallpaperPreviewView::followsTheItemsProgressOnly()
{
    QFETCH(DownloadProgress, update);
    QFETCH(bool, fromCache);
    QFETCH(bool, moves);
    PreviewRig rig;
    WallpaperPreviewView& sheet = rig.open(rig.photo(1));
    QVERIFY(rig.mediaShown());
    if (fromCache)
        emit rig.app().previewVideos().previewProgressUpdated(update);
    else
        rig.postProgress(update);
    QCOMPARE(sheet.downloadProgress() == 0.5, moves);
    QCOMPARE(sheet.downloadStats().has_value(), moves);
    // A download the sheet did not start moves the numbers but shows no progress.
    QVERIFY(!sheet.isDownloading());
    QCOMPARE(sheet.areaState(), WallpaperPreviewView::PreviewAreaState::media);
    if (!moves)
        return;
    // Its end resets them, whatever its outcome.
    DownloadQueue& downloads = rig.app().downloads();
    emit downloads.downloadFinished(
        DownloadOutcome{rig.photo(12), false, QStringLiteral("photo_12_large"), QStringLiteral("large"), {}, {}});
    QCOMPARE(sheet.downloadProgress(), 0.5);
    emit downloads.downloadFinished(
        DownloadOutcome{rig.photo(1), false, QStringLiteral("photo_1_large"), QStringLiteral("large"), {}, {}});
    QCOMPARE(sheet.downloadProgress(), 0.0);
    QVERIFY(!sheet.downloadStats());
}

void TestWallpaperPreviewView::downloadFromTheMenuEndsWithACheckMark()
{
    PreviewRig rig;
    const WallpaperItem item = rig.photo(31);
    WallpaperPreviewView& sheet = rig.open(item);
    QVERIFY(rig.mediaShown());
    PreviewActionBar* bar = sheet.actionBar();
    bar->handleDownloadButtonHover(true);
    QVERIFY(bar->downloadMenu()->isVisible());
    QVERIFY(!bar->downloadMenu()->row(QStringLiteral("large"))->isDownloaded());

    rig.server.setHolding(true);
    bar->downloadMenu()->row(QStringLiteral("large"))->click();
    // The menu closes at once and the area shows the download.
    QVERIFY(!bar->isDownloadHovered());
    QVERIFY(!bar->downloadMenu()->isVisible());
    QVERIFY(sheet.isDownloading());
    QCOMPARE(sheet.areaState(), WallpaperPreviewView::PreviewAreaState::downloadProgress);
    QVERIFY(sheet.progressPanel()->isVisible());
    QCOMPARE(sheet.progressPanel()->caption(), L(QStringLiteral("downloading_photo")));
    QVERIFY(rig.pumpUntil([&] { return rig.server.heldCount() > 0; }));
    rig.server.setHolding(false);
    rig.server.releaseAll();
    QVERIFY(rig.pumpUntil([&] {
        rig.scheduler.advance(50ms);
        return !sheet.isDownloading();
    }));
    QVERIFY(rig.app().library().isDownloaded(item, QStringLiteral("large")));
    QCOMPARE(sheet.areaState(), WallpaperPreviewView::PreviewAreaState::media);
    bar->handleDownloadButtonHover(true);
    QVERIFY(bar->downloadMenu()->row(QStringLiteral("large"))->isDownloaded());
    // Checked, and still reached by the keyboard.
    QVERIFY(bar->downloadMenu()->row(QStringLiteral("large"))->isChecked());
    QVERIFY(bar->downloadMenu()->row(QStringLiteral("large"))->isEnabled());
    QVERIFY(!bar->downloadMenu()->row(QStringLiteral("medium"))->isDownloaded());
}

void TestWallpaperPreviewView::downloadedSizeStartsNothing()
{
    PreviewRig rig;
    const WallpaperItem item = rig.photo(32);
    QVERIFY(rig.download(item, QStringLiteral("large2x")));
    WallpaperPreviewView& sheet = rig.open(item);
    QVERIFY(rig.mediaShown());
    const int requests = rig.server.requestCount();
    // The button's own click takes "large2x": it is in the library with its file.
    sheet.actionBar()->downloadButton()->click();
    QVERIFY(!sheet.isDownloading());
    sheet.actionBar()->selectDownloadResolution(QStringLiteral("large2x"));
    QVERIFY(!sheet.isDownloading());
    rig.scheduler.advance(1000ms);
    QCOMPARE(rig.server.requestCount(), requests);
    // A record whose file went away may be fetched again.
    QVERIFY(QFile::remove(*rig.app().library().localFilePath(item, QStringLiteral("large2x"))));
    sheet.actionBar()->downloadButton()->click();
    QVERIFY(sheet.isDownloading());
    QVERIFY(rig.pumpUntil([&] {
        rig.scheduler.advance(50ms);
        return !sheet.isDownloading();
    }));
}

void TestWallpaperPreviewView::chevronOpensTheMenuWithItsNoteWhole_data()
{
    QTest::addColumn<SupportedLanguage>("language");
    QTest::newRow("English") << SupportedLanguage::english;
    QTest::newRow("Vietnamese") << SupportedLanguage::vietnamese;
    QTest::newRow("Arabic") << SupportedLanguage::arabic;
}

// A click on the chevron opens the menu, whose first line ("Replaces the 1280×720
// download") shows whole inside it, at the first opening; a click on the button's
// body downloads the default size at once.
void TestWallpaperPreviewView::chevronOpensTheMenuWithItsNoteWhole()
{
    QFETCH(SupportedLanguage, language);
    PreviewRig rig;
    rig.app().localization().setLanguage(language);
    const auto restore = qScopeGuard([&rig] { rig.app().localization().setLanguage(SupportedLanguage::english); });
    const WallpaperItem item = rig.photo(57, QSize(3840, 2560));
    QVERIFY(rig.download(item, QStringLiteral("medium")));
    WallpaperPreviewView& sheet = rig.open(item);
    sheet.setFixedSize(WallpaperPreviewView::sheetSize(QSize(1024, 600)));
    QVERIFY(rig.mediaShown());
    PreviewActionBar* bar = sheet.actionBar();
    PreviewActionButton* button = bar->downloadButton();
    DownloadMenu* menu = bar->downloadMenu();
    const QString body = DownloadQueue::downloadIdFor(item, QString::fromLatin1(PreviewActionBar::ButtonResolution));

    QVERIFY(!button->chevronArea().isEmpty());
    QTest::mouseClick(button, Qt::LeftButton, {}, button->chevronArea().center());
    QVERIFY(menu->isVisible());
    QVERIFY(!rig.app().downloads().isDownloading(body));
    auto* note = menu->findChild<QLabel*>(QStringLiteral("downloadMenuNote"));
    QVERIFY(note && note->isVisible());
    QVERIFY(!note->text().isEmpty());
    const QRect box = menu->menuRect();
    QVERIFY2(box.contains(note->geometry()), qPrintable(note->text()));
    QVERIFY(note->height() >= note->heightForWidth(note->width()));
    QVERIFY(QRect(QPoint(0, 0), sheet.size()).contains(QRect(menu->mapTo(&sheet, box.topLeft()), box.size())));
    for (DownloadMenuRow* row : menu->rows())
        QVERIFY(row->height() >= row->sizeHint().height());

    bar->handleDownloadButtonHover(false);
    rig.scheduler.advance(PreviewActionBar::MenuCloseDelay);
    QVERIFY(!menu->isVisible());
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() / 3, button->height() / 2));
    QVERIFY(rig.app().downloads().isDownloading(body));
    QVERIFY(sheet.isDownloading());
}

void TestWallpaperPreviewView::menuOpensAndClosesOnTime()
{
    PreviewRig rig;
    WallpaperPreviewView& sheet = rig.open(rig.photo(33));
    PreviewActionBar* bar = sheet.actionBar();
    auto open = [&] { return bar->isDownloadHovered() && bar->downloadMenu()->isVisible(); };

    // Off the button, not onto the menu: closed 0.5 s later.
    bar->handleDownloadButtonHover(true);
    QVERIFY(open());
    bar->handleDownloadButtonHover(false);
    rig.scheduler.advance(499ms);
    QVERIFY(open());
    rig.scheduler.advance(1ms);
    QVERIFY(!open());

    // Onto the menu within 0.5 s: it stays; leaving the menu closes it 0.5 s later.
    bar->handleDownloadButtonHover(true);
    bar->handleDownloadButtonHover(false);
    rig.scheduler.advance(300ms);
    bar->handleDownloadMenuHover(true);
    rig.scheduler.advance(2000ms);
    QVERIFY(open());
    bar->handleDownloadMenuHover(false);
    rig.scheduler.advance(499ms);
    QVERIFY(open());
    rig.scheduler.advance(1ms);
    QVERIFY(!open());

    // Back on the button without touching the menu: the pending check still closes it.
    bar->handleDownloadButtonHover(true);
    bar->handleDownloadButtonHover(false);
    rig.scheduler.advance(200ms);
    bar->handleDownloadButtonHover(true);
    rig.scheduler.advance(300ms);
    QVERIFY(!open());

    // The rows: the original and the three sizes inside a 1920×1080 photo, and the
    // custom row; the custom row opens the size sheet.
    bar->handleDownloadButtonHover(true);
    QCOMPARE(bar->downloadMenu()->rows().size(), 4);
    bar->downloadMenu()->customRow()->click();
    QVERIFY(!open());
    QVERIFY(sheet.showCustomResolution());
    QVERIFY(sheet.customResolutionSheet());
    sheet.customResolutionSheet()->close();
    QVERIFY(!sheet.showCustomResolution());
}

void TestWallpaperPreviewView::setsOnOneDisplay_data()
{
    QTest::addColumn<bool>("downloaded");
    QTest::newRow("not downloaded: the online set") << false;
    QTest::newRow("downloaded at the preferred size: its file") << true;
}

void TestWallpaperPreviewView::setsOnOneDisplay()
{
    QFETCH(bool, downloaded);
    PreviewRig rig;
    const WallpaperItem item = rig.photo(41);
    if (downloaded)
        QVERIFY(rig.download(item, QStringLiteral("large2x")));
    WallpaperPreviewView& sheet = rig.open(item);
    QVERIFY(rig.mediaShown());
    QStringList settingNotices;
    QObject::connect(&rig.app().notices(), &GlobalNotificationManager::activeNotificationsChanged, &sheet, [&] {
        if (const auto setting = rig.app().notices().notification(QStringLiteral("setting_wallpaper")))
            if (settingNotices.isEmpty() || settingNotices.last() != setting->message)
                settingNotices << setting->message;
    });
    sheet.actionBar()->setWallpaperButton()->click();
    QVERIFY(sheet.isSettingWallpaper());
    // The media stay on show while the set runs; a second press starts nothing.
    QCOMPARE(sheet.areaState(), WallpaperPreviewView::PreviewAreaState::media);
    sheet.setWallpaperTapped();
    QVERIFY(rig.waitForNotice(QStringLiteral("success_"), L(QStringLiteral("wallpaper_set_success"))));
    QVERIFY(!sheet.isSettingWallpaper());
    QCOMPARE(settingNotices.value(0) == L(QStringLiteral("setting_wallpaper_please_wait")), downloaded);
    QCOMPARE(rig.desktop.calls(), QList<quint32>{1});
    QCOMPARE(rig.desktop.image(1), *rig.app().library().localFilePath(item, QStringLiteral("large2x")));
}

void TestWallpaperPreviewView::handsTwoDisplaysToTheChoiceWindow()
{
    PreviewRig rig;
    rig.displays.setScreens({FakeDisplays::screen(1, QStringLiteral("Left"), {0, 0, 1920, 1080}),
                             FakeDisplays::screen(2, QStringLiteral("Right"), {1920, 0, 1920, 1080})});
    rig.scheduler.runPending();
    const WallpaperItem item = rig.photo(42);
    WallpaperPreviewView& sheet = rig.open(item);
    QVERIFY(rig.mediaShown());
    sheet.setWallpaperTapped();
    DisplaySelectionPopover& popover = rig.displaySelection();
    QVERIFY(popover.isPresented());
    QCOMPARE(popover.currentWallpaper()->id, item.id);
    QVERIFY(sheet.isSettingWallpaper());
    QVERIFY(rig.app().notices().activeNotifications().isEmpty());
    // Pressed again while the window asks: nothing more.
    sheet.setWallpaperTapped();
    // The window closed without a choice: the sheet is free again.
    popover.window()->cancelButton()->click();
    QVERIFY(!sheet.isSettingWallpaper());

    // Chosen and set: the sheet waits for the window's outcome.
    sheet.setWallpaperTapped();
    popover.window()->rows().at(2)->click();
    popover.window()->setButton()->click();
    QVERIFY(sheet.isSettingWallpaper());
    QVERIFY(rig.waitForNotice(QStringLiteral("success_"), L(QStringLiteral("wallpaper_set_success"))));
    QVERIFY(rig.pumpUntil([&] { return !sheet.isSettingWallpaper(); }));
    QCOMPARE(rig.desktop.calls(), QList<quint32>{2});
}

void TestWallpaperPreviewView::favouriteFollowsTheLibrary()
{
    PreviewRig rig;
    const WallpaperItem item = rig.photo(43);
    WallpaperPreviewView& sheet = rig.open(item);
    PreviewActionButton* favorite = sheet.actionBar()->favoriteButton();
    QCOMPARE(favorite->look().symbol, QStringLiteral("heart"));
    QCOMPARE(favorite->text(), L(QStringLiteral("favorite")));
    favorite->click();
    QVERIFY(rig.pumpUntil([&] { return rig.app().library().isFavorite(item); }));
    QCOMPARE(favorite->look().symbol, QStringLiteral("heart.fill"));
    // The same name, pressed: a screen reader hears the state, not a new button.
    QCOMPARE(favorite->text(), L(QStringLiteral("favorite")));
    QVERIFY(favorite->isChecked());
    QVERIFY(QAccessible::queryAccessibleInterface(favorite)->state().checked);
    QCOMPARE(favorite->look().fill.rgb(), Palette::red().rgb());
    // Changed elsewhere (the grid card): the sheet follows.
    rig.app().library().toggleFavorite(item);
    QVERIFY(rig.pumpUntil([&] { return favorite->look().symbol == QLatin1String("heart"); }));
    QVERIFY(!favorite->isChecked());
}

void TestWallpaperPreviewView::barButtonsNeverOverlapInAnyLanguage_data()
{
    QTest::addColumn<SupportedLanguage>("language");
    for (SupportedLanguage language : LocalizationManager::allCases())
        QTest::newRow(qPrintable(LocalizationManager::rawValue(language))) << language;
}

// "Favori" becomes "Dans les favoris" in French: the bar widens about its centre
// instead of the longer button growing over its neighbour.
void TestWallpaperPreviewView::barButtonsNeverOverlapInAnyLanguage()
{
    QFETCH(SupportedLanguage, language);
    PreviewRig rig;
    rig.app().localization().setLanguage(language);
    const auto english = qScopeGuard([&] { rig.app().localization().setLanguage(SupportedLanguage::english); });
    const WallpaperItem item = rig.photo(44);
    WallpaperPreviewView& sheet = rig.open(item);
    PreviewActionBar* bar = sheet.actionBar();
    const auto checkBar = [&] {
        const QList<QWidget*> buttons{bar->downloadButton(), bar->setWallpaperButton(), bar->favoriteButton()};
        for (int i = 0; i < buttons.size(); ++i) {
            const QRect box = buttons.at(i)->geometry().marginsRemoved(
                QMargins(PreviewActionButton::Margin, 0, PreviewActionButton::Margin, 0));
            QVERIFY2(bar->rect().contains(buttons.at(i)->geometry()), qPrintable(buttons.at(i)->objectName()));
            QVERIFY2(sheet.rect().contains(QRect(bar->mapTo(&sheet, box.topLeft()), box.size())),
                     qPrintable(buttons.at(i)->objectName()));
            if (i > 0) {
                const QRect before = buttons.at(i - 1)->geometry().marginsRemoved(
                    QMargins(PreviewActionButton::Margin, 0, PreviewActionButton::Margin, 0));
                QVERIFY2(!before.intersects(box), qPrintable(buttons.at(i)->objectName()));
            }
        }
        QVERIFY(qAbs(bar->geometry().center().x() - sheet.rect().center().x()) <= 1);
    };
    checkBar();
    bar->favoriteButton()->click();
    QVERIFY(rig.pumpUntil([&] { return rig.app().library().isFavorite(item); }));
    QVERIFY(bar->favoriteButton()->isChecked());
    QVERIFY(rig.pumpUntil([&] { return bar->rect().contains(bar->favoriteButton()->geometry()); }));
    checkBar();
}

void TestWallpaperPreviewView::fullScreenCloseButtonHidesItself()
{
    PreviewRig rig;
    WallpaperPreviewView& sheet = rig.open(rig.photo(44));
    QVERIFY(rig.mediaShown());
    // A video has no full screen; a photo's click opens it.
    QTest::mouseClick(sheet.imageView(), Qt::LeftButton, {}, sheet.imageView()->pictureRect().center());
    QVERIFY(sheet.isFullScreen());
    PreviewFullScreenLayer* layer = sheet.fullScreenLayer();
    QVERIFY(layer->isVisible());
    QVERIFY(layer->isCloseShown());
    rig.scheduler.advance(2999ms);
    QVERIFY(layer->isCloseShown());
    rig.scheduler.advance(1ms);
    QVERIFY(!layer->isCloseShown());

    // A move shows it; resting on it when the check comes keeps it.
    layer->revealFullScreenClose();
    layer->closeButton()->setHovered(true);
    rig.scheduler.advance(3000ms);
    QVERIFY(layer->isCloseShown());
    layer->closeButton()->setHovered(false);
    rig.scheduler.advance(5000ms);
    QVERIFY(layer->isCloseShown()); // no check was pending any more
    movePointer(layer, QPoint(100, 100));
    rig.scheduler.advance(3000ms);
    QVERIFY(!layer->isCloseShown());

    // A click on the black leaves; opening again shows the button again.
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, layer->height() / 2));
    QVERIFY(!sheet.isFullScreen());
    QVERIFY(!layer->isVisible());
    sheet.enterFullScreen();
    QVERIFY(layer->isCloseShown());
    layer->closeButton()->click();
    QVERIFY(!sheet.isFullScreen());
}

void TestWallpaperPreviewView::customSizeDownloadsTheCoveringSize()
{
    PreviewRig rig;
    const WallpaperItem item = rig.photo(45, QSize(3840, 2160));
    WallpaperPreviewView& sheet = rig.open(item);
    QVERIFY(rig.mediaShown());
    sheet.openCustomResolution();
    CustomResolutionView* custom = sheet.customResolutionSheet();
    QVERIFY(QTest::qWaitForWindowExposed(custom));
    QCOMPARE(custom->widthField()->text(), QStringLiteral("3840"));
    QCOMPARE(custom->heightField()->text(), QStringLiteral("2160"));
    custom->widthField()->setText(QStringLiteral(""));
    QVERIFY(!custom->downloadButton()->isEnabled());
    QVERIFY(custom->cancelButton()->isEnabled());
    custom->widthField()->setText(QStringLiteral("0"));
    QVERIFY(!custom->downloadButton()->isEnabled());
    // Nothing larger than the photo: it would only be blown up, and the sheet says so.
    QVERIFY(custom->limitCaption());
    QCOMPARE(custom->limitCaption()->text(), QStringLiteral("At most 3840\u200E×\u200E2160"));
    custom->widthField()->setText(QStringLiteral("3841"));
    QVERIFY(!custom->downloadButton()->isEnabled());
    custom->widthField()->setText(QStringLiteral("3840"));
    QVERIFY(custom->downloadButton()->isEnabled());
    // Cancelled: the texts stay with the sheet, the next opening takes the item's size again.
    custom->widthField()->setText(QStringLiteral("1000"));
    custom->cancelButton()->click();
    QVERIFY(!sheet.showCustomResolution());
    QCOMPARE(sheet.customWidth(), QStringLiteral("1000"));
    QVERIFY(rig.pumpUntil([&] { return !sheet.customResolutionSheet(); }));
    sheet.openCustomResolution();
    custom = sheet.customResolutionSheet();
    QVERIFY(QTest::qWaitForWindowExposed(custom));
    QCOMPARE(custom->widthField()->text(), QStringLiteral("3840"));

    custom->widthField()->setText(QStringLiteral("+1920"));
    custom->heightField()->setText(QStringLiteral("1080"));
    rig.server.setHolding(true);
    custom->downloadButton()->click();
    QVERIFY(!sheet.showCustomResolution());
    QVERIFY(sheet.isDownloading());
    QVERIFY(rig.app().downloads().isDownloading(DownloadQueue::downloadIdFor(item, QStringLiteral("large"))));
    rig.server.setHolding(false);
    rig.server.releaseAll();
    QVERIFY(rig.pumpUntil([&] {
        rig.scheduler.advance(50ms);
        return !sheet.isDownloading();
    }));
    QVERIFY(rig.app().library().isDownloaded(item, QStringLiteral("large")));
}

void TestWallpaperPreviewView::chosenSizeArrivesAsThatSize_data()
{
    QTest::addColumn<QSize>("photo");
    QTest::addColumn<QString>("row"); // a row of the menu, or "custom"
    QTest::addColumn<QSize>("custom");
    QTest::addColumn<QString>("key"); // what the library keeps it under
    QTest::addColumn<QSize>("received");
    const QSize large(3840, 2560);
    QTest::newRow("1280×720") << large << "medium" << QSize() << "medium" << QSize(1280, 720);
    QTest::newRow("1920×1080") << large << "large" << QSize() << "large" << QSize(1920, 1080);
    QTest::newRow("640×360") << large << "small" << QSize() << "small" << QSize(640, 360);
    QTest::newRow("upright photo: 720×1280")
        << QSize(2560, 3840) << "medium" << QSize() << "medium" << QSize(720, 1280);
    QTest::newRow("the original: the whole photo") << large << "original" << QSize() << "original" << large;
    QTest::newRow("a custom size: exactly that")
        << large << "custom" << QSize(1500, 900) << "large" << QSize(1500, 900);
}

void TestWallpaperPreviewView::chosenSizeArrivesAsThatSize()
{
    QFETCH(QSize, photo);
    QFETCH(QString, row);
    QFETCH(QSize, custom);
    QFETCH(QString, key);
    QFETCH(QSize, received);
    PreviewRig rig;
    const WallpaperItem item = rig.photo(47, photo);
    WallpaperPreviewView& sheet = rig.open(item);
    QVERIFY(rig.mediaShown());
    PreviewActionBar* bar = sheet.actionBar();
    // Nothing larger than the photo is offered.
    QVERIFY(!bar->downloadMenu()->row(QStringLiteral("large3x")));
    if (row == u"custom") {
        sheet.openCustomResolution();
        CustomResolutionView* sizes = sheet.customResolutionSheet();
        QVERIFY(QTest::qWaitForWindowExposed(sizes));
        sizes->widthField()->setText(QString::number(custom.width()));
        sizes->heightField()->setText(QString::number(custom.height()));
        sizes->downloadButton()->click();
    } else {
        bar->handleDownloadButtonHover(true);
        QVERIFY(bar->downloadMenu()->row(row));
        bar->downloadMenu()->row(row)->click();
    }
    QVERIFY(sheet.isDownloading());
    QVERIFY(rig.pumpUntil([&] {
        rig.scheduler.advance(50ms);
        return !sheet.isDownloading();
    }));
    const std::optional<QString> file = rig.app().library().localFilePath(item, key);
    QVERIFY(file);
    QCOMPARE(QImageReader(*file).size(), received);
}

// The library keeps one file per item. The menu ticks the row that is the kept
// file's size and says which download a new one replaces; a size of the user's own
// arrives after any other download, and the size sheet says why it will not fetch
// the size kept already.
void TestWallpaperPreviewView::sizesShownAreTheSizesKept()
{
    PreviewRig rig;
    const WallpaperItem item = rig.photo(49, QSize(3840, 2560));
    WallpaperPreviewView& sheet = rig.open(item);
    QVERIFY(rig.mediaShown());
    PreviewActionBar* bar = sheet.actionBar();
    DownloadMenu* menu = bar->downloadMenu();
    const auto ticked = [&] {
        bar->handleDownloadButtonHover(true);
        QStringList rows;
        for (const DownloadMenuRow* row : menu->rows())
            if (row->isDownloaded())
                rows << row->text();
        return rows;
    };
    const auto finished = [&] {
        return rig.pumpUntil([&] {
            rig.scheduler.advance(50ms);
            return !sheet.isDownloading();
        });
    };
    const auto askForSize = [&](QSize size) {
        sheet.openCustomResolution();
        CustomResolutionView* sizes = sheet.customResolutionSheet();
        [&] { QVERIFY(QTest::qWaitForWindowExposed(sizes)); }();
        sizes->widthField()->setText(QString::number(size.width()));
        sizes->heightField()->setText(QString::number(size.height()));
        return sizes;
    };
    const auto keptFile = [&] { return QImageReader(rig.app().library().downloadedItems().first().filePath).size(); };

    QCOMPARE(ticked(), QStringList());
    QVERIFY(menu->note().isEmpty());
    menu->row(QStringLiteral("large"))->click();
    QVERIFY(finished());
    QCOMPARE(ticked(), QStringList{QStringLiteral("1920×1080")});
    QCOMPARE(menu->note(), QStringLiteral("Replaces the 1920×1080 download"));

    // A size of the user's own that the kept file's key holds: it is fetched, at that size.
    CustomResolutionView* sizes = askForSize(QSize(1234, 777));
    QVERIFY(!sizes->replacesCaption()->isHidden());
    QCOMPARE(sizes->replacesCaption()->text(), QStringLiteral("Replaces the 1920×1080 download"));
    QVERIFY(sizes->refusalCaption()->isHidden());
    QVERIFY(sizes->downloadButton()->isEnabled());
    sizes->downloadButton()->click();
    QVERIFY(sheet.isDownloading());
    QVERIFY(finished());
    QCOMPARE(keptFile(), QSize(1234, 777));
    QCOMPARE(ticked(), QStringList());
    QCOMPARE(menu->note(), QStringLiteral("Replaces the 1234×777 download"));

    // The same size again: the sheet says why it starts nothing.
    sizes = askForSize(QSize(1234, 777));
    QVERIFY(!sizes->downloadButton()->isEnabled());
    QVERIFY(!sizes->refusalCaption()->isHidden());
    QCOMPARE(sizes->refusalCaption()->text(), QStringLiteral("This size is already downloaded"));
    sizes->heightField()->setText(QStringLiteral("778"));
    QVERIFY(sizes->refusalCaption()->isHidden());
    QVERIFY(sizes->downloadButton()->isEnabled());
    sizes->cancelButton()->click();

    // The standard size is offered again, and comes at its own size.
    QVERIFY(!menu->row(QStringLiteral("large"))->isDownloaded());
    menu->row(QStringLiteral("large"))->click();
    QVERIFY(finished());
    QCOMPARE(keptFile(), QSize(1920, 1080));
    QCOMPARE(ticked(), QStringList{QStringLiteral("1920×1080")});
}

// The downloads a person makes in the sheet, one after another: the last one chosen
// is the file kept (the menu or the size sheet said which it replaces); the
// button's default and a card's download never replace a size of the person's own;
// and "Set as Wallpaper" then takes the kept file, whatever its size, and asks the
// catalogue for nothing.
void TestWallpaperPreviewView::whatThePersonChoseIsKeptAndSet_data()
{
    QTest::addColumn<bool>("isVideo");
    QTest::addColumn<QStringList>("steps"); // "row:<key>", "rowAt:<index>", "custom:<w>x<h>", "button", "card"
    QTest::addColumn<QSize>("kept");
    QTest::addColumn<int>("transfers"); // downloads that went out
    QTest::newRow("preset, then a smaller size of one's own")
        << false << QStringList{QStringLiteral("row:medium"), QStringLiteral("custom:1600x900")} << QSize(1600, 900)
        << 2;
    QTest::newRow("portrait preset, then one's own")
        << false << QStringList{QStringLiteral("row:medium"), QStringLiteral("custom:900x1600")} << QSize(900, 1600)
        << 2;
    QTest::newRow("one's own size, then a preset from the menu")
        << false << QStringList{QStringLiteral("custom:1600x900"), QStringLiteral("row:medium")} << QSize(1280, 720)
        << 2;
    QTest::newRow("two sizes of one's own")
        << false << QStringList{QStringLiteral("custom:1600x900"), QStringLiteral("custom:1000x700")}
        << QSize(1000, 700) << 2;
    QTest::newRow("one's own size, then the button's default")
        << false << QStringList{QStringLiteral("custom:1600x900"), QStringLiteral("button")} << QSize(1600, 900) << 1;
    QTest::newRow("one's own size, then a card's download")
        << false << QStringList{QStringLiteral("custom:1600x900"), QStringLiteral("card")} << QSize(1600, 900) << 1;
    QTest::newRow("a video, two renditions")
        << true << QStringList{QStringLiteral("rowAt:2"), QStringLiteral("rowAt:1")} << QSize() << 2;
}

void TestWallpaperPreviewView::whatThePersonChoseIsKeptAndSet()
{
    QFETCH(bool, isVideo);
    QFETCH(QStringList, steps);
    QFETCH(QSize, kept);
    QFETCH(int, transfers);
    PreviewRig rig;
    const WallpaperItem item = isVideo ? rig.video(1001) : rig.photo(51, QSize(3840, 2560));
    WallpaperPreviewView& sheet = rig.open(item);
    QVERIFY(rig.mediaShown());
    PreviewActionBar* bar = sheet.actionBar();
    const QString media = isVideo ? QStringLiteral(".mp4") : QStringLiteral("/media/photos/");
    // The transfers of files (each download checks its address first).
    const auto transfersSoFar = [&] {
        int count = 0;
        for (const HttpRequest& request : rig.server.requests())
            count += request.method == "GET" && request.path.contains(media);
        return count;
    };
    const int before = transfersSoFar();
    const auto settle = [&] {
        return rig.pumpUntil([&] {
            rig.scheduler.advance(50ms);
            return !sheet.isDownloading();
        });
    };
    QString lastKey;
    for (const QString& step : std::as_const(steps)) {
        const QString what = step.section(u':', 0, 0);
        const QString value = step.section(u':', 1);
        if (what == u"row" || what == u"rowAt") {
            bar->handleDownloadButtonHover(true);
            DownloadMenuRow* row
                = what == u"row" ? bar->downloadMenu()->row(value) : bar->downloadMenu()->rows().value(value.toInt());
            QVERIFY(row);
            lastKey = row->key();
            row->click();
        } else if (what == u"custom") {
            sheet.openCustomResolution();
            CustomResolutionView* sizes = sheet.customResolutionSheet();
            QVERIFY(QTest::qWaitForWindowExposed(sizes));
            sizes->widthField()->setText(value.section(u'x', 0, 0));
            sizes->heightField()->setText(value.section(u'x', 1));
            sizes->downloadButton()->click();
        } else if (what == u"button") {
            bar->handleDownloadButtonHover(false);
            QCoreApplication::processEvents();
            bar->downloadButton()->click();
            // The menu opens instead: it names the download a choice there replaces.
            QVERIFY(bar->downloadMenu()->isVisible());
            QCOMPARE(bar->downloadMenu()->note(), QStringLiteral("Replaces the 1600×900 download"));
        } else if (what == u"card") {
            rig.app().downloads().downloadWallpaper(item, QStringLiteral("large"));
            QVERIFY(rig.waitForNotice(QStringLiteral("success_"),
                                      QStringLiteral("Already downloaded at 1600×900, the size you chose")));
        }
        QVERIFY(settle());
    }
    QCOMPARE(transfersSoFar() - before, transfers);
    const QList<DownloadedItem> records = rig.app().library().downloadedItems();
    QCOMPARE(records.size(), 1);
    const QString keptPath = records.first().filePath;
    QVERIFY(QFileInfo(keptPath).isFile());
    if (isVideo)
        QCOMPARE(records.first().resolution, lastKey);
    else
        QCOMPARE(QImageReader(keptPath).size(), kept);
    // No other download of the item is left in the folder, and nothing else was removed.
    QCOMPARE(QDir(rig.app().library().downloadsFolderPath()).entryList(QDir::Files).size(), 1);

    // "Set as Wallpaper": the file kept, and no request.
    rig.videoBackend.initialStatus = WallpaperPlayer::Status::ready;
    const int requests = rig.server.requestCount();
    sheet.actionBar()->setWallpaperButton()->click();
    QVERIFY(rig.waitForNotice(QStringLiteral("success_"), L(QStringLiteral("wallpaper_set_success"))));
    QCOMPARE(rig.server.requestCount(), requests);
    QVERIFY(QFileInfo(keptPath).isFile());
    QCOMPARE(rig.app().library().downloadedItems().first().filePath, keptPath);
    if (isVideo)
        QCOMPARE(rig.videoBackend.players.last()->filePath, keptPath);
    else
        QCOMPARE(rig.desktop.image(1), keptPath);
}

void TestWallpaperPreviewView::customSizeSheetIsAsLargeAsItsContent_data()
{
    QTest::addColumn<SupportedLanguage>("language");
    QTest::newRow("English") << SupportedLanguage::english;
    QTest::newRow("Spanish") << SupportedLanguage::spanish;
    QTest::newRow("Thai") << SupportedLanguage::thai;
}

// The size sheet is a fixed window just large enough for its content: nothing to
// resize (so no resize strip under its buttons), at least 300 wide, and its buttons
// end its padding's distance above its bottom, also once a line more shows.
void TestWallpaperPreviewView::customSizeSheetIsAsLargeAsItsContent()
{
    QFETCH(SupportedLanguage, language);
    PreviewRig rig;
    rig.app().localization().setLanguage(language);
    const auto restore = qScopeGuard([&rig] { rig.app().localization().setLanguage(SupportedLanguage::english); });
    const WallpaperItem item = rig.photo(50, QSize(3840, 2560));
    QVERIFY(rig.download(item, QStringLiteral("large")));
    WallpaperPreviewView& sheet = rig.open(item);
    QVERIFY(rig.mediaShown());
    sheet.openCustomResolution();
    CustomResolutionView* sizes = sheet.customResolutionSheet();
    QVERIFY(QTest::qWaitForWindowExposed(sizes));
    const auto fitsItsContent = [sizes] {
        const int buttonsBottom = sizes->downloadButton()->geometry().bottom() + 1;
        return sizes->minimumSize() == sizes->maximumSize() && sizes->width() >= CustomResolutionView::Width
            && sizes->height() - buttonsBottom == CustomResolutionView::Padding;
    };
    QVERIFY(QTest::qWaitFor(fitsItsContent, 1000));
    // The size kept already: a line more says so, and the sheet grows with it.
    sizes->widthField()->setText(QStringLiteral("1920"));
    sizes->heightField()->setText(QStringLiteral("1080"));
    QVERIFY(!sizes->refusalCaption()->isHidden());
    QVERIFY(QTest::qWaitFor(fitsItsContent, 1000));
    sizes->close();
}

void TestWallpaperPreviewView::videoMenuListsItsRenditions()
{
    PreviewRig rig;
    const WallpaperItem item = rig.video(48); // 1920×1080, 960×540 and 3840×2160 renditions
    WallpaperPreviewView& sheet = rig.open(item);
    QVERIFY(rig.mediaShown());
    PreviewActionBar* bar = sheet.actionBar();
    bar->handleDownloadButtonHover(true);
    DownloadMenu* menu = bar->downloadMenu();
    QStringList labels;
    for (const DownloadMenuRow* row : menu->rows())
        labels << row->text();
    QCOMPARE(labels,
             (QStringList{QStringLiteral("3840×2160"), QStringLiteral("1920×1080"), QStringLiteral("960×540")}));
    // Its renditions are what it has: no size of one's own is offered.
    QVERIFY(!menu->customRow());

    // The full HD row fetches that rendition, and its row alone is checked.
    const std::optional<CatalogueRenditions::Resolution> fullHd = menu->resolution(menu->rows().at(1));
    QVERIFY(fullHd);
    QVERIFY(fullHd->link.endsWith(QStringLiteral("/481.mp4")));
    menu->rows().at(1)->click();
    QVERIFY(sheet.isDownloading());
    QVERIFY(rig.pumpUntil([&] {
        rig.scheduler.advance(50ms);
        return !sheet.isDownloading();
    }));
    int fetched = 0;
    for (const HttpRequest& request : rig.server.requests())
        fetched += request.method == "GET" && request.path.endsWith(QLatin1String("/481.mp4"));
    QCOMPARE(fetched, 1);
    bar->handleDownloadButtonHover(true);
    QVERIFY(menu->rows().at(1)->isDownloaded());
    QVERIFY(!menu->rows().at(0)->isDownloaded());
    QVERIFY(!menu->rows().at(2)->isDownloaded());

    // A download at another key that fetched the 4K file checks the 4K row.
    QVERIFY(rig.download(item, QStringLiteral("large3x")));
    QVERIFY(menu->rows().at(0)->isDownloaded());
}

void TestWallpaperPreviewView::closingStopsEverything()
{
    PreviewRig rig;
    const WallpaperItem item = rig.video(46);
    WallpaperPreviewView& sheet = rig.open(item);
    QVERIFY(rig.mediaShown());
    QVERIFY(rig.pumpUntil([&] { return sheet.player()->isPlaying(); }));
    std::shared_ptr<QMediaPlayer> media = sheet.player()->sharedPlayer();
    // A download runs while the sheet closes.
    rig.server.setHolding(true);
    sheet.startDownload(QStringLiteral("small"));
    QVERIFY(sheet.isDownloading());
    const double progress = sheet.downloadProgress();
    QPointer<WallpaperPreviewView> guard(&sheet);
    sheet.closeButton()->click();
    QVERIFY(sheet.isClosed());
    QVERIFY(media->playbackState() != QMediaPlayer::PlayingState);
    QVERIFY(!sheet.player());
    // A closed sheet follows no download.
    rig.postProgress(DownloadProgress{QStringLiteral("video_46_small"), 0.3, DownloadStats()});
    QCOMPARE(sheet.downloadProgress(), progress);
    // The download goes on and ends; nothing of the sheet runs (nor crashes when it is gone).
    rig.server.setHolding(false);
    rig.server.releaseAll();
    QVERIFY(rig.pumpUntil([&] {
        rig.scheduler.advance(50ms);
        return rig.app().library().isDownloaded(item, QStringLiteral("small"));
    }));
    QVERIFY(rig.pumpUntil([&] { return guard.isNull(); }));
    rig.postProgress(DownloadProgress{QStringLiteral("video_46_small"), 0.3, DownloadStats()});
    rig.scheduler.advance(1000ms);
}

void TestWallpaperPreviewView::closingStopsTheVideoTransfer()
{
    PreviewRig rig;
    const WallpaperItem item = rig.video(47);
    // A large video that trickles in: it would take many seconds.
    HttpResponse slow = HttpResponse::bytes(QByteArray(8 * 1024 * 1024, 'v'), "video/mp4");
    slow.pieceSize = 16 * 1024;
    slow.pieceDelayMs = 10;
    rig.server.route("GET", QUrl(item.originalUrl).path(), slow);
    const QString downloadId = PreviewVideos::videoKey(item.id, QStringLiteral("medium"));
    int posts = 0;
    QObject::connect(&rig.app().previewVideos(), &PreviewVideos::previewProgressUpdated,
                     [&](const DownloadProgress& update) { posts += update.downloadId == downloadId; });
    const QString videos = rig.app().cacheFolder().videoCacheDirectory();
    const auto cacheFiles = [&] { return QDir(videos).entryList(QDir::Files | QDir::Hidden | QDir::System); };
    const auto hasNotice = [&] {
        for (const NotificationEntry& entry : rig.app().notices().activeNotifications())
            if (entry.key == QStringLiteral("download_preview_") + downloadId)
                return true;
        return false;
    };

    WallpaperPreviewView& sheet = rig.open(item);
    // The partial file may have no name yet, but it is open.
    QVERIFY(rig.pumpUntil([&] { return sheet.downloadProgress() > 0 && hasNotice() && openFilesIn(videos) > 0; }));
    const int closedBefore = rig.server.closedConnections();
    sheet.closeButton()->click();
    QVERIFY(sheet.isClosed());

    // The transfer ends with the sheet: the connection goes, the partial file and the notice too.
    QVERIFY2(rig.pumpUntil([&] { return rig.server.closedConnections() > closedBefore; }, 3000),
             "the transfer still runs");
    QVERIFY(rig.pumpUntil([&] { return openFilesIn(videos) == 0 && !hasNotice(); }, 3000));
    QVERIFY(cacheFiles().isEmpty());
    // No progress is reported any more.
    const int postsAfterClose = posts;
    // With the connection gone nothing more comes from the network; what the clock
    // still held runs now.
    QCoreApplication::processEvents();
    rig.scheduler.advance(1000ms);
    QCOMPARE(posts, postsAfterClose);
    QVERIFY(cacheFiles().isEmpty());
    QVERIFY(!hasNotice());
    QVERIFY(!rig.app().previewVideos().cachedVideoPlayer(item, QStringLiteral("medium")));
}

// The check marks follow the library's downloads and the screens, and are not
// worked out again for each frame of the playing video (working out the rendition
// of an "original" download writes several log lines).
void TestWallpaperPreviewView::resolutionMarksAreNotWorkedOutPerFrame()
{
    PreviewRig rig;
    const WallpaperItem video = rig.video(53);
    rig.displays.setScreens({FakeDisplays::screen(1, QStringLiteral("Main"), {0, 0, 1920, 1200})});
    QVERIFY(rig.download(video, QStringLiteral("original")));
    WallpaperPreviewView& sheet = rig.open(video);
    QVERIFY(rig.mediaShown());
    VideoResolutionOverlay* overlay = sheet.videoBox()->resolutionOverlay();
    const auto markedLabels = [&] {
        QStringList labels;
        for (const VideoResolutionOverlay::Row& row : overlay->shownRows())
            if (overlay->isMarked(row))
                labels << row.label;
        return labels;
    };
    // On a screen, "original" fetched the largest rendition.
    QCOMPARE(markedLabels(), QStringList{QStringLiteral("3840×2160")});

    LogCapture log;
    const QString choiceLine = QStringLiteral("Choosing the video rendition of");
    VideoPlayerView* videoView = sheet.videoBox()->videoView();
    QVERIFY(rig.pumpUntil([&] { return videoView->hasFrame(); }));
    for (int frame = 0; frame < 48; ++frame)
        overlay->repaint();
    // Frames of the playing video.
    const qint64 painted = videoView->paintedFrames();
    QVERIFY(rig.pumpUntil([&] { return videoView->paintedFrames() >= painted + 5; }));
    QCOMPARE(log.count(choiceLine), 0);

    // A new download (the item's one record) moves the mark, and so does another screen.
    QVERIFY(rig.download(video, QStringLiteral("small")));
    QCOMPARE(markedLabels(), QStringList{QStringLiteral("960×540")});
    QVERIFY(rig.download(video, QStringLiteral("original")));
    QCOMPARE(markedLabels(), QStringList{QStringLiteral("3840×2160")});
    // Without a main screen "original" means the first rendition listed.
    // (The change is announced in a later turn, once the display list is rebuilt.)
    rig.displays.setScreens({FakeDisplays::screen(1, QStringLiteral("Left"), {0, 0, 1280, 720})}, -1);
    QVERIFY(rig.pumpUntil([&] { return markedLabels() == QStringList{QStringLiteral("1920×1080")}; }));
    const int afterChanges = log.count(choiceLine);
    QVERIFY(afterChanges > 0);
    for (int frame = 0; frame < 48; ++frame)
        overlay->repaint();
    QCOMPARE(log.count(choiceLine), afterChanges);
}

void TestWallpaperPreviewView::cornersMirrorInARightToLeftWindow_data()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("left to right: close and sizes at the right") << Qt::LeftToRight;
    QTest::newRow("right to left: close and sizes at the left") << Qt::RightToLeft;
}

// The close button sits in the sheet's top trailing corner and the video's list of
// sizes in its bottom trailing corner: at the left in a right-to-left window.
void TestWallpaperPreviewView::cornersMirrorInARightToLeftWindow()
{
    QFETCH(Qt::LayoutDirection, direction);
    PreviewRig rig;
    // After the services, which set the direction of their language as they start.
    qApp->setLayoutDirection(direction);
    const auto restore = qScopeGuard([] { qApp->setLayoutDirection(Qt::LeftToRight); });
    WallpaperPreviewView& sheet = rig.open(rig.video(54));
    QVERIFY(rig.mediaShown());
    const bool atLeft = direction == Qt::RightToLeft;
    const QRect close = sheet.closeButton()->geometry();
    QCOMPARE(close.center().x() < sheet.width() / 2, atLeft);
    QVERIFY(close.top() < sheet.height() / 4);

    PreviewVideoBox* box = sheet.videoBox();
    VideoResolutionOverlay* overlay = box->resolutionOverlay();
    const QRect video = box->videoView()->geometry();
    const QRect sizes = overlay->geometry();
    QVERIFY(video.contains(sizes));
    QCOMPARE(sizes.left() - video.left() < video.right() - sizes.right(), atLeft);
    QVERIFY(sizes.bottom() > video.center().y());
    QVERIFY(overlay->grab().save(outputFolder() + QStringLiteral("/resolution-overlay-")
                                 + (atLeft ? QStringLiteral("rtl") : QStringLiteral("ltr")) + QStringLiteral(".png")));
}

void TestWallpaperPreviewView::closeButtonTakesTheClickAboveTheMedia_data()
{
    QTest::addColumn<bool>("video");
    QTest::newRow("photo") << false;
    QTest::newRow("video") << true;
}

// A click on the close button closes the sheet, as the window system delivers it:
// to whatever lies on top there. A large photo's shadow reaches into the header
// (on a tall screen, as on Wayland, where the whole screen counts as available),
// and must not lie over the button.
void TestWallpaperPreviewView::closeButtonTakesTheClickAboveTheMedia()
{
    QFETCH(bool, video);
    PreviewRig rig;
    WallpaperPreviewView& sheet = rig.open(video ? rig.video(58) : rig.photo(58, QSize(4000, 3000)));
    QVERIFY(rig.mediaShown());
    QPointer<WallpaperPreviewView> guard(&sheet);
    const QPoint centre = sheet.closeButton()->geometry().center();
    QCOMPARE(sheet.childAt(centre), sheet.closeButton());
    QTest::mouseClick(sheet.windowHandle(), Qt::LeftButton, {}, centre);
    QVERIFY(rig.pumpUntil([&] { return !guard || guard->isClosed(); }));
}

void TestWallpaperPreviewView::creditHidesOnTheMediaAndStaysReachable()
{
    PreviewRig rig;
    rig.allowCredit();
    WallpaperPreviewView& sheet = rig.open(rig.photo(47));
    QVERIFY(rig.mediaShown());
    QVERIFY(sheet.isCreditShown());
    QCOMPARE(sheet.credit()->nameButton()->text(), QStringLiteral("Ana Souza"));
    PreviewImageView* image = sheet.imageView();
    movePointer(image, image->pictureRect().center());
    QVERIFY(image->isImageHovered());
    QVERIFY(!sheet.isCreditShown());
    // The credit lies above the picture: the pointer on it leaves the picture, so it shows.
    QWidget* holder = sheet.credit()->parentWidget();
    QVERIFY(holder->geometry().intersects(image->geometry().adjusted(PreviewImageView::shadowMargin(), 0, 0, 0)));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(image, &leave);
    QVERIFY(sheet.isCreditShown());
    sheet.credit()->nameButton()->click();
    QCOMPARE(rig.urlOpener.opened, QList<QUrl>{QUrl(QStringLiteral("https://www.pexels.com/@author-47"))});
}

void TestWallpaperPreviewView::noticesMissEveryControlAndShowOnce_data()
{
    QTest::addColumn<SupportedLanguage>("language");
    QTest::addColumn<QString>("notice");
    const QList<std::pair<const char*, SupportedLanguage>> languages{{"English", SupportedLanguage::english},
                                                                     {"German", SupportedLanguage::german},
                                                                     {"Arabic", SupportedLanguage::arabic}};
    for (const auto& [name, language] : languages)
        for (const char* notice : {"another item's download", "success", "long error", "setting with a download"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(name), QLatin1String(notice))))
                << language << QString::fromLatin1(notice);
}

// In the sheet at its smallest, every notice sits clear of every control (the bar
// moves aside for the corner card, or the card rises above the bar), and shows once:
// in the corner or in the centre, never both, and not in the window under the sheet,
// whose card comes back when the sheet closes.
void TestWallpaperPreviewView::noticesMissEveryControlAndShowOnce()
{
    QFETCH(SupportedLanguage, language);
    QFETCH(QString, notice);
    PreviewRig rig;
    rig.app().localization().setLanguage(language);
    QGuiApplication::setLayoutDirection(LocalizationManager::layoutDirection(language));
    const auto restore = qScopeGuard([&rig] {
        rig.app().localization().setLanguage(SupportedLanguage::english);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    });
    rig.allowCredit();
    // The window under the sheet has its notice card too.
    auto* windowCard = new GlobalFloatingNotification(rig.app().notices(), rig.host.get());
    const WallpaperItem item = rig.photo(53);
    WallpaperPreviewView& sheet = rig.open(item);
    // As small as it gets: on a screen of 1024×640 less a panel.
    sheet.setFixedSize(WallpaperPreviewView::sheetSize(QSize(1024, 600)));
    QVERIFY(rig.mediaShown());
    GlobalNotificationManager& notices = rig.app().notices();
    const DownloadStats running = stats(40'000, 100'000, 0.0, QDateTime::currentDateTime());
    if (notice == u"another item's download")
        notices.showDownloading(QStringLiteral("download_photo_9_large2x"), L(QStringLiteral("downloading_photo")), 0.4,
                                running);
    else if (notice == u"success")
        notices.showSuccess(L(QStringLiteral("wallpaper_set_success")));
    else if (notice == u"long error")
        notices.showError(L(QStringLiteral("download_too_slow")) + QStringLiteral(": ")
                          + L(QStringLiteral("network_unavailable_check_settings")));
    else {
        notices.showSettingWallpaper(L(QStringLiteral("downloading_will_set_as_wallpaper")), true);
        notices.updateSettingWallpaper(0.3);
        notices.showDownloading(QStringLiteral("download_photo_53_large2x"), L(QStringLiteral("downloading_photo")),
                                0.3, running);
    }
    rig.scheduler.runPending();
    for (NoticeOverlay* layer : sheet.findChildren<NoticeOverlay*>())
        layer->finishTransition();
    QCoreApplication::processEvents();

    GlobalFloatingNotification* corner = sheet.cornerNotice();
    WallpaperSettingOverlay* centre = sheet.centreNotice();
    QCOMPARE(int(corner->isCardShown()) + int(centre->isCardShown()), 1);
    QVERIFY(!windowCard->isCardShown());
    QRect card = corner->coveredArea();
    if (centre->isCardShown()) {
        auto* frame = centre->findChild<NoticeCardFrame*>();
        card = QRect(frame->mapTo(&sheet, frame->cardRect().topLeft()), frame->cardRect().size());
    }
    QVERIFY(!card.isEmpty());
    QVERIFY2(sheet.rect().contains(card),
             qPrintable(
                 QStringLiteral("card %1,%2 %3x%4").arg(card.x()).arg(card.y()).arg(card.width()).arg(card.height())));
    QStringList under;
    for (QWidget* control : sheet.findChildren<QWidget*>()) {
        const bool isControl = qobject_cast<QAbstractButton*>(control) || qobject_cast<PhotographerCredit*>(control);
        if (!isControl || !control->isVisibleTo(&sheet) || centre->isAncestorOf(control))
            continue;
        if (QRect(control->mapTo(&sheet, QPoint(0, 0)), control->size()).intersects(card))
            under << QLatin1String(control->metaObject()->className()) + (u' ' + control->objectName());
    }
    QVERIFY2(under.isEmpty(), qPrintable(under.join(QStringLiteral(", "))));
    save(&sheet, QStringLiteral("preview_notice_") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));

    sheet.dismiss();
    QVERIFY(rig.pumpUntil([&] { return !rig.sheet || !rig.sheet->isVisible(); }));
    windowCard->finishTransition();
    QVERIFY(windowCard->isCardShown());
}

void TestWallpaperPreviewView::cardClicksOpenPreviewsThatOutliveTheGrid()
{
    PreviewRig rig;
    rig.server.route(
        "GET", QStringLiteral("/v1/search"),
        HttpResponse::json(CatalogueFixtures::photosPage(
            {CatalogueFixtures::photo(61, rig.server.url()), CatalogueFixtures::photo(62, rig.server.url())})));
    rig.server.route(
        "GET", QStringLiteral("/videos/search"),
        HttpResponse::json(CatalogueFixtures::videosPage({CatalogueFixtures::video(63, rig.server.url())})));
    WallpapersView& page = rig.show(new WallpapersView(rig.context));
    rig.scheduler.advance(WallpapersView::FirstSearchDelay);
    QVERIFY(rig.pumpUntil([&] { return page.gridView()->cards().size() == 2; }));

    for (const QString& id : {QStringLiteral("photo_61"), QStringLiteral("video_63")}) {
        if (id.startsWith(QStringLiteral("video"))) {
            page.filterView()->selectType(WallpaperType::video);
            QVERIFY(rig.pumpUntil([&] { return page.gridView()->card(id) != nullptr; }));
        }
        WallpaperGridItem* card = page.gridView()->card(id);
        QVERIFY(card);
        QTest::mouseClick(card, Qt::LeftButton);
        QVERIFY(page.preview());
        rig.sheet = page.preview();
        QCOMPARE(rig.context.sheets.last().data(), page.preview());
        QCOMPARE(page.preview()->wallpaper().id, id);
        QVERIFY(page.preview()->isWindow());
        QCOMPARE(page.preview()->windowModality(), Qt::WindowModal);
        QVERIFY(rig.mediaShown());
        if (id.startsWith(QStringLiteral("video")))
            break;
        page.preview()->dismiss();
        QVERIFY(rig.pumpUntil([&] { return !page.preview(); }));
    }

    // A newer search answer rebuilds the grid; the sheet stays.
    rig.server.route(
        "GET", QStringLiteral("/v1/search"),
        HttpResponse::json(CatalogueFixtures::photosPage({CatalogueFixtures::photo(64, rig.server.url())})));
    page.filterView()->selectType(WallpaperType::image);
    QVERIFY(rig.pumpUntil([&] { return page.gridView()->card(QStringLiteral("photo_64")) != nullptr; }));
    QVERIFY(page.preview());
    QVERIFY(page.preview()->isVisible());
    QVERIFY(!page.preview()->isClosed());
}

void TestWallpaperPreviewView::screenshots()
{
    PreviewRig rig;
    rig.allowCredit();
    // A photo.
    const WallpaperItem photo = rig.photo(51);
    QVERIFY(rig.download(photo, QStringLiteral("medium")));
    WallpaperPreviewView* sheet = &rig.open(photo);
    QVERIFY(rig.mediaShown());
    QCOMPARE(sheet->size(), QSize(1300, 1000));
    QVERIFY(sheet->isCreditShown());
    save(sheet, QStringLiteral("preview_photo"));
    // Its download menu, one row checked.
    sheet->actionBar()->handleDownloadButtonHover(true);
    QVERIFY(sheet->actionBar()->downloadMenu()->row(QStringLiteral("medium"))->isDownloaded());
    save(sheet, QStringLiteral("preview_download_menu"));
    sheet->actionBar()->closeDownloadMenuIfIdle();
    // A download in progress.
    rig.server.setHolding(true);
    sheet->startDownload(QStringLiteral("large"));
    rig.postProgress(DownloadProgress{QStringLiteral("photo_51_large"), 0.42,
                                      stats(4200000, 10000000, 1500000, rig.scheduler.now().addSecs(-3))});
    QVERIFY(sheet->progressPanel()->isVisible());
    QCOMPARE(sheet->progressPanel()->timeTexts().size(), 2);
    sheet->progressPanel()->ring()->setProgress(0.42);
    QTRY_COMPARE(sheet->progressPanel()->ring()->animatedProgress(), 0.42); // the arc glided there
    save(sheet, QStringLiteral("preview_downloading"));
    rig.server.setHolding(false);
    rig.server.releaseAll();
    QVERIFY(rig.pumpUntil([&] {
        rig.scheduler.advance(50ms);
        return !sheet->isDownloading();
    }));
    // Full screen.
    sheet->enterFullScreen();
    save(sheet, QStringLiteral("preview_fullscreen"));
    sheet->exitFullScreen();
    // The custom size sheet.
    sheet->openCustomResolution();
    QVERIFY(QTest::qWaitForWindowExposed(sheet->customResolutionSheet()));
    save(sheet->customResolutionSheet(), QStringLiteral("preview_custom_size"));
    sheet->customResolutionSheet()->close();
    sheet->close();
    QVERIFY(rig.pumpUntil([&] { return rig.sheet.isNull(); }));

    // A video with its list of renditions, one of them downloaded.
    const WallpaperItem video = rig.video(52);
    QVERIFY(rig.download(video, QStringLiteral("large3x")));
    sheet = &rig.open(video);
    QVERIFY(rig.mediaShown());
    QVERIFY(rig.pumpUntil([&] { return sheet->videoBox()->videoView()->hasFrame(); }));
    VideoResolutionOverlay* overlay = sheet->videoBox()->resolutionOverlay();
    int marked = 0;
    for (const VideoResolutionOverlay::Row& row : overlay->shownRows())
        marked += overlay->isMarked(row);
    QCOMPARE(marked, 1);
    save(sheet, QStringLiteral("preview_video"));
}

MURALIS_TEST_MAIN_ON_SCREEN(TestWallpaperPreviewView, 1920, 1200)

} // namespace tst_wallpaperpreviewview

#include "tst_wallpaperpreviewview.moc"
