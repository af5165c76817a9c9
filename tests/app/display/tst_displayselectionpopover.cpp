/*
 * Tests DisplaySelectionPopover over a ServicesRig with two fake screens, served catalogue media
 * and a loaded library. Each test builds a PopoverRig, opens the popover for a photo or a file and
 * drives the DisplaySelectionView's rows and buttons. It then runs the fake scheduler and checks
 * the popover's state, the wallpaperSetCompleted count, the notices, the desktop calls recorded
 * per display and the server's requests. The cases cover every way of closing, replacing the shown
 * item, screens being plugged and unplugged, the local and online paths of a set, a refused set,
 * text fitting in each language and screenshots.
 */
#include "app/display/DisplayOptionRow.h"
#include "app/display/DisplaySelectionPopover.h"
#include "app/display/DisplaySelectionView.h"
#include "catalog/DownloadQueue.h"
#include "catalog/LibraryStore.h"
#include "catalog/PexelsPhoto.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "engine/DisplayManager.h"
#include "engine/WallpaperManager.h"
#include "kit/CloseButton.h"
#include "kit/Motion.h"
#include "kit/SheetButton.h"
#include "support/CatalogueFixtures.h"
#include "support/NoticeChecks.h"
#include "support/ServicesRig.h"
#include "support/TestMain.h"

#include <QFile>
#include <QLabel>

namespace tst_displayselectionpopover {

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

namespace {

// Every service over fakes with two screens, "Left" (the main one) and "Right".
struct PopoverRig : ServicesRig {
    // Counts wallpaperSetCompleted emissions, one for each request the popover reports as ended.
    int finishedCount = 0;
    QStringList settingNotices; // every text the setting notice showed, in order

    // The order matters: media is served and screens are set before anything asks for them, and
    // the library must be loaded before a test downloads or sets.
    PopoverRig()
    {
        CatalogueFixtures::serveMedia(server);
        // Left is at the origin and is the main screen; Right sits to its right at 1280x1024, for
        // which the set tests expect "large2x" as the preferred resolution.
        displays.setScreens({FakeDisplays::screen(1, QStringLiteral("Left"), {0, 0, 1920, 1080}),
                             FakeDisplays::screen(2, QStringLiteral("Right"), {1920, 0, 1280, 1024})});
        // Runs the pending work so the display service has taken the two screens before the
        // popover is used.
        scheduler.runPending();
        QObject::connect(&popover(), &DisplaySelectionPopover::wallpaperSetCompleted, [this] { ++finishedCount; });
        // The lambda gives QVERIFY a void function to return from; if the library never loads, the
        // failure is recorded and the constructor goes on.
        [&] { QVERIFY(pumpUntil([&] { return app().library().isLoaded(); })); }();
        QObject::connect(&app().notices(), &GlobalNotificationManager::activeNotificationsChanged, [this] {
            // On every change of the active notices, the setting_wallpaper text is appended only
            // if it differs from the last one kept, so repeated emissions of the same text add
            // nothing.
            const std::optional<NotificationItem> setting
                = app().notices().notification(QStringLiteral("setting_wallpaper"));
            if (setting && (settingNotices.isEmpty() || settingNotices.last() != setting->message))
                settingNotices.append(setting->message);
        });
    }
    ~PopoverRig() { popover().close(); }

    DisplaySelectionPopover& popover() { return displaySelection(); }
    WallpaperItem photo(qint64 id)
    {
        // The item is built from a fixture whose URLs point at the rig's server, so a download
        // reaches the fake server.
        return WallpaperItem::fromPhoto(*PexelsPhoto::fromJson(CatalogueFixtures::photo(id, server.url())));
    }
    DisplayTarget target(const QString& name)
    {
        // Skips the all-displays target and matches by display name; an unknown name falls back to
        // all displays.
        for (const DisplayTarget& t : app().displays().allTargets())
            if (!t.isAll() && t.display().name == name)
                return t;
        return DisplayTarget::all();
    }
    DisplaySelectionView* open(const WallpaperItem& item)
    {
        // The window is made on the pending work, so runPending comes before the window is read;
        // it is null when nothing was presented.
        popover().setCurrentWallpaper(item);
        popover().show();
        scheduler.runPending();
        return popover().window();
    }
    bool download(const WallpaperItem& item, const QString& resolution)
    {
        app().downloads().downloadWallpaper(item, resolution);
        // Each round moves the fake clock by 100 ms, until the library has a file at that
        // resolution and the download's id is no longer in progress.
        return pumpUntil([&] {
            scheduler.advance(100ms);
            return app().library().localFilePath(item, resolution).has_value()
                && !app().downloads().isDownloading(DownloadQueue::downloadIdFor(item, resolution));
        });
    }
    bool hasNotice(const QString& prefix, const QString& text)
    {
        // A match needs both the key prefix and the exact message.
        for (const NotificationEntry& entry : app().notices().activeNotifications())
            if (entry.key.startsWith(prefix) && entry.item.message == text)
                return true;
        return false;
    }
    // Runs the clock until a success or error notice shows.
    bool waitForOutcome()
    {
        // Stops as soon as any notice whose key starts with success_ or error_ is active,
        // whichever comes first.
        return pumpUntil([&] {
            scheduler.advance(100ms);
            for (const NotificationEntry& entry : app().notices().activeNotifications())
                if (entry.key.startsWith(QStringLiteral("success_")) || entry.key.startsWith(QStringLiteral("error_")))
                    return true;
            return false;
        });
    }
};

} // namespace

class TestDisplaySelectionPopover : public QObject {
    Q_OBJECT
private slots:
    // Animations are turned off so show and close take effect without timed steps.
    void initTestCase() { Motion::setEnabled(false); }
    void showWithoutAnItemDoesNothing();
    void listsAllDisplaysThenEachDisplay();
    void everyWayOutClearsTheStateAndReportsTheEnd_data();
    void everyWayOutClearsTheStateAndReportsTheEnd();
    void showWhileOpenReplacesTheItem();
    void followsScreensAddedAndRemoved();
    void setsOnTheChosenDisplayByTheRightPath_data();
    void setsOnTheChosenDisplayByTheRightPath();
    void failedSetShowsTheEnginesMessage();
    void aFileGoesToTheDisplayChosen();
    void textsFitInEveryLanguage_data();
    void textsFitInEveryLanguage();
    void screenshot_data();
    void screenshot();
};

void TestDisplaySelectionPopover::showWithoutAnItemDoesNothing()
{
    PopoverRig rig;
    rig.popover().show();
    QVERIFY(!rig.popover().isPresented());
    QVERIFY(!rig.popover().window());
}

void TestDisplaySelectionPopover::listsAllDisplaysThenEachDisplay()
{
    PopoverRig rig;
    DisplaySelectionView* view = rig.open(rig.photo(1));
    QVERIFY(view);
    QVERIFY(rig.popover().isPresented());
    QVERIFY(view->isVisible());
    QCOMPARE(view->windowTitle(), L(QStringLiteral("select_display")));
    const QList<DisplayOptionRow*> rows = view->rows();
    // First the all-displays row, then one row for each screen in the order the screens were set.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0]->title(), QStringLiteral("All Displays"));
    QCOMPARE(rows[0]->symbol(), QStringLiteral("display.2"));
    QCOMPARE(rows[0]->subtitleKey(), QStringLiteral("set_all_displays"));
    QCOMPARE(rows[1]->title(), QStringLiteral("Left"));
    QCOMPARE(rows[1]->symbol(), QStringLiteral("display"));
    QCOMPARE(rows[1]->subtitleKey(), QStringLiteral("main_display"));
    QCOMPARE(rows[2]->title(), QStringLiteral("Right"));
    QCOMPARE(rows[2]->symbol(), QStringLiteral("display.2"));
    QCOMPARE(rows[2]->subtitleKey(), QStringLiteral("secondary_display"));
    // All displays is chosen first; a click moves the one mark.
    QCOMPARE(view->selectedTarget(), DisplayTarget::all());
    // A click on one row moves the single selection mark there, and the other two rows lose it.
    rows[2]->click();
    QCOMPARE(view->selectedTarget(), rig.target(QStringLiteral("Right")));
    QVERIFY(!rows[0]->isSelected());
    QVERIFY(!rows[1]->isSelected());
    QVERIFY(rows[2]->isSelected());
}

void TestDisplaySelectionPopover::everyWayOutClearsTheStateAndReportsTheEnd_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("sets");
    // Only the set button starts a set; the other three ways cancel.
    QTest::newRow("cancel") << "cancel" << false;
    QTest::newRow("header close button") << "xmark" << false;
    QTest::newRow("window close box") << "closeBox" << false;
    QTest::newRow("set") << "set" << true;
}

void TestDisplaySelectionPopover::everyWayOutClearsTheStateAndReportsTheEnd()
{
    QFETCH(QString, way);
    QFETCH(bool, sets);
    PopoverRig rig;
    const WallpaperItem item = rig.photo(3);
    DisplaySelectionView* view = rig.open(item);
    QPointer<DisplaySelectionView> window(view);
    if (way == QStringLiteral("cancel"))
        view->cancelButton()->click();
    else if (way == QStringLiteral("xmark"))
        view->closeButton()->click();
    else if (way == QStringLiteral("closeBox"))
        view->close();
    else
        view->setButton()->click();
    // Closed at once, whatever the way.
    QVERIFY(!rig.popover().isPresented());
    QVERIFY(!rig.popover().currentWallpaper());
    QVERIFY(!rig.popover().window());
    QVERIFY(!window || !window->isVisible());
    // A cancelled request is reported ended at once, and two more seconds on the clock still bring
    // no desktop call.
    if (!sets) {
        QCOMPARE(rig.finishedCount, 1);
        rig.scheduler.advance(2000ms);
        QVERIFY(rig.desktop.calls().isEmpty());
        return;
    }
    // The set outlives the window; its end is reported with its outcome.
    QCOMPARE(rig.finishedCount, 0);
    QVERIFY(rig.waitForOutcome());
    QVERIFY(rig.hasNotice(QStringLiteral("success_"), L(QStringLiteral("wallpaper_set_success"))));
    QCOMPARE(rig.finishedCount, 1);
    // Confirmed without touching the list: every display.
    QVERIFY(!rig.desktop.image(1).isEmpty());
    QVERIFY(!rig.desktop.image(2).isEmpty());
}

void TestDisplaySelectionPopover::showWhileOpenReplacesTheItem()
{
    PopoverRig rig;
    DisplaySelectionView* view = rig.open(rig.photo(4));
    // The choice made for the first item is dropped when the second item is shown, so the view
    // goes back to all displays.
    view->setSelectedTarget(rig.target(QStringLiteral("Right")));
    DisplaySelectionView* again = rig.open(rig.photo(5));
    QCOMPARE(again, view);
    QVERIFY(rig.popover().isPresented());
    QCOMPARE(rig.popover().currentWallpaper()->id, QStringLiteral("photo_5"));
    QCOMPARE(view->selectedTarget(), DisplayTarget::all());
    // The caller that waited for the first item hears that it is done.
    QCOMPARE(rig.finishedCount, 1);
    // Showing the same item again changes nothing for its caller.
    rig.open(rig.photo(5));
    QCOMPARE(rig.finishedCount, 1);
}

void TestDisplaySelectionPopover::followsScreensAddedAndRemoved()
{
    PopoverRig rig;
    DisplaySelectionView* view = rig.open(rig.photo(6));
    QCOMPARE(view->rows().size(), 3);
    // Adds a third screen, Top, above Left at a negative y; its row comes last.
    rig.displays.setScreens({FakeDisplays::screen(1, QStringLiteral("Left"), {0, 0, 1920, 1080}),
                             FakeDisplays::screen(2, QStringLiteral("Right"), {1920, 0, 1280, 1024}),
                             FakeDisplays::screen(3, QStringLiteral("Top"), {0, -1080, 1920, 1080})});
    rig.scheduler.runPending();
    QCOMPARE(view->rows().size(), 4);
    QCOMPARE(view->rows().last()->title(), QStringLiteral("Top"));
    view->setSelectedTarget(rig.target(QStringLiteral("Top")));
    // The chosen display is unplugged: the choice goes back to all displays.
    rig.displays.setScreens({FakeDisplays::screen(1, QStringLiteral("Left"), {0, 0, 1920, 1080})});
    rig.scheduler.runPending();
    QCOMPARE(view->rows().size(), 2);
    QCOMPARE(view->selectedTarget(), DisplayTarget::all());
    QVERIFY(view->rows().first()->isSelected());
}

void TestDisplaySelectionPopover::setsOnTheChosenDisplayByTheRightPath_data()
{
    QTest::addColumn<QString>("downloadedAt"); // "" for none
    QTest::addColumn<bool>("deleteFile");
    QTest::addColumn<bool>("local");    // set from the library's file
    QTest::addColumn<QString>("error"); // "" for success
    // Each row gives the resolution already downloaded (if any), whether its file is deleted,
    // whether the set must take the local path, and the expected error key.
    QTest::newRow("downloaded at the key that suits the display: its file, that display only")
        << "large2x" << false << true << "";
    QTest::newRow("not downloaded: the online set downloads it") << "" << false << false << "";
    QTest::newRow("downloaded at another key only: the file kept, no download") << "small" << false << true << "";
    QTest::newRow("record without its file: online, which fails")
        << "large2x" << true << false << "local_wallpaper_file_not_found";
}

void TestDisplaySelectionPopover::setsOnTheChosenDisplayByTheRightPath()
{
    QFETCH(QString, downloadedAt);
    QFETCH(bool, deleteFile);
    QFETCH(bool, local);
    QFETCH(QString, error);
    PopoverRig rig;
    const WallpaperItem item = rig.photo(7);
    // Deleting the file keeps the library's record, which tests a record whose file is gone.
    if (!downloadedAt.isEmpty()) {
        QVERIFY(rig.download(item, downloadedAt));
        if (deleteFile)
            QVERIFY(QFile::remove(*rig.app().library().localFilePath(item, downloadedAt)));
    }
    // Clears the requests so the count checked at the end only holds requests made by the set.
    rig.server.clearRequests();
    // Right's 1280x1024 screen gives large2x, the key of the first data row.
    const QString preferred = rig.app().wallpapers().preferredResolution(item, rig.target(QStringLiteral("Right")));
    QCOMPARE(preferred, QStringLiteral("large2x"));

    DisplaySelectionView* view = rig.open(item);
    // Row 2 is Right, so only display 2 should receive the image.
    view->rows().at(2)->click();
    view->setButton()->click();
    QVERIFY(!rig.popover().window());
    QVERIFY(rig.waitForOutcome());
    // The local path shows the window's own setting notice until the outcome.
    QCOMPARE(rig.settingNotices.value(0) == L(QStringLiteral("setting_wallpaper_please_wait")), local);
    if (!error.isEmpty()) {
        QCOMPARE(errorNotices(rig.app().notices()), QStringList{L(error)});
        QVERIFY(rig.desktop.calls().isEmpty());
        return;
    }
    QVERIFY(rig.hasNotice(QStringLiteral("success_"), L(QStringLiteral("wallpaper_set_success"))));
    // After success, the setting notice is either gone or shows another text than please-wait.
    QVERIFY(!rig.app().notices().notification(QStringLiteral("setting_wallpaper"))
            || rig.app().notices().notification(QStringLiteral("setting_wallpaper"))->message
                != L(QStringLiteral("setting_wallpaper_please_wait")));
    // Only the chosen display, with the library's file: the one kept, else the one
    // fetched at the preferred key.
    QCOMPARE(rig.desktop.calls(), QList<quint32>{2});
    QVERIFY(rig.desktop.image(1).isEmpty());
    // Example: with nothing downloaded, the online set fetches "large2x" and that file is shown;
    // with "small" kept, the small file is used and nothing is fetched.
    const QString setAt = downloadedAt.isEmpty() ? preferred : downloadedAt;
    QCOMPARE(rig.desktop.image(2), *rig.app().library().localFilePath(item, setAt));
    // The online set fetched the file; the local one did not.
    QCOMPARE(rig.server.requestCount() > 0, !local);
}

void TestDisplaySelectionPopover::failedSetShowsTheEnginesMessage()
{
    PopoverRig rig;
    const WallpaperItem item = rig.photo(8);
    QVERIFY(rig.download(item, QStringLiteral("large2x")));
    // The fake desktop refuses display 2 with this message, and the error notice then reads the
    // failure text plus ": " plus that message.
    rig.desktop.refuse(2, QStringLiteral("no picture here"));
    DisplaySelectionView* view = rig.open(item);
    view->rows().at(2)->click();
    view->setButton()->click();
    QVERIFY(rig.waitForOutcome());
    QCOMPARE(errorNotices(rig.app().notices()),
             QStringList{L(QStringLiteral("wallpaper_set_failed")) + QStringLiteral(": no picture here")});
    // The window's setting notice is gone with the outcome.
    rig.scheduler.runPending();
    QVERIFY(!rig.app().notices().notification(QStringLiteral("setting_wallpaper")));
    QCOMPARE(rig.finishedCount, 1);
}

// The window is a fixed width: in every language its texts and buttons fit in it,
// a long description taking a second line.
void TestDisplaySelectionPopover::textsFitInEveryLanguage_data()
{
    QTest::addColumn<SupportedLanguage>("language");
    // One row for each supported language, named by its raw value.
    for (SupportedLanguage language : LocalizationManager::allCases())
        QTest::newRow(qPrintable(LocalizationManager::rawValue(language))) << language;
}

void TestDisplaySelectionPopover::textsFitInEveryLanguage()
{
    QFETCH(SupportedLanguage, language);
    PopoverRig rig;
    rig.app().localization().setLanguage(language);
    DisplaySelectionView* view = rig.open(rig.photo(9));
    QVERIFY(QTest::qWaitForWindowExposed(view));
    // A wrapping label must fit its wrapped height in its room, and any other label its hinted
    // width; every label must also lie inside the view.
    for (QLabel* label : view->findChildren<QLabel*>()) {
        const QRect room = label->contentsRect();
        const bool fits = label->wordWrap() ? label->heightForWidth(room.width()) <= room.height()
                                            : label->sizeHint().width() <= room.width();
        QVERIFY2(fits, qPrintable(label->text()));
        QVERIFY2(view->rect().contains(QRect(label->mapTo(view, QPoint()), label->size())), qPrintable(label->text()));
    }
    // The cancel and set buttons must each show their whole hinted width inside the view.
    for (QAbstractButton* button :
         {static_cast<QAbstractButton*>(view->cancelButton()), static_cast<QAbstractButton*>(view->setButton())}) {
        QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(button->text()));
        QVERIFY2(view->rect().contains(QRect(button->mapTo(view, QPoint()), button->size())),
                 qPrintable(button->text()));
    }
}

void TestDisplaySelectionPopover::screenshot_data()
{
    QTest::addColumn<SupportedLanguage>("language");
    // Four languages, among them Arabic, which is written right to left.
    for (SupportedLanguage language : {SupportedLanguage::english, SupportedLanguage::german, SupportedLanguage::arabic,
                                       SupportedLanguage::japanese})
        QTest::newRow(qPrintable(LocalizationManager::rawValue(language))) << language;
}

void TestDisplaySelectionPopover::screenshot()
{
    QFETCH(SupportedLanguage, language);
    PopoverRig rig;
    rig.app().localization().setLanguage(language);
    DisplaySelectionView* view = rig.open(rig.photo(9));
    // Selects Right before the grab, so the image shows a marked row other than the first.
    view->rows().at(2)->click();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    // One PNG per language in the output folder, named after the language's raw value.
    QVERIFY(view->grab().save(outputFolder() + QStringLiteral("/display_selection_window_")
                              + LocalizationManager::rawValue(language) + QStringLiteral(".png")));
}

// A file of the library asks the same window: the caller hears the display chosen;
// closed without a choice, or taken over by another request, it hears the end.
void TestDisplaySelectionPopover::aFileGoesToTheDisplayChosen()
{
    PopoverRig rig;
    QList<DisplayTarget> chosen;
    int ended = 0;
    // Asks the popover about a file; the chosen callback collects targets and the end callback
    // counts. The window is read after the pending work.
    const auto ask = [&](const QString& path) {
        rig.popover().showForFile({path, [&](const DisplayTarget& target) { chosen << target; }, [&] { ++ended; }});
        rig.scheduler.runPending();
        return rig.popover().window();
    };
    DisplaySelectionView* view = ask(QStringLiteral("/pictures/a.png"));
    QVERIFY(view && rig.popover().isPresented());
    QCOMPARE(rig.popover().shownFile(), std::optional<QString>(QStringLiteral("/pictures/a.png")));
    view->setSelectedTarget(rig.target(QStringLiteral("Right")));
    // Confirming calls only the chosen callback, with Right, and closes the window.
    view->confirmSelection();
    QVERIFY(chosen == QList<DisplayTarget>{rig.target(QStringLiteral("Right"))});
    QCOMPARE(ended, 0);
    QVERIFY(!rig.popover().window());

    // Closed without a choice.
    view = ask(QStringLiteral("/pictures/b.png"));
    view->cancelButton()->click();
    QCOMPARE(ended, 1);
    QCOMPARE(chosen.size(), 1);
    // Taken over by an online item: the file's caller is done, the item is asked about.
    ask(QStringLiteral("/pictures/c.png"));
    // Showing an online item ends the file's request and clears the shown file; the item's own
    // request is still open, so finishedCount stays 0.
    rig.open(rig.photo(3));
    QCOMPARE(ended, 2);
    QVERIFY(!rig.popover().shownFile());
    QCOMPARE(rig.finishedCount, 0);
    // And the other way round: the item's caller hears its end.
    ask(QStringLiteral("/pictures/d.png"));
    // A file request in turn ends the item's request.
    QCOMPARE(rig.finishedCount, 1);
    rig.popover().close();
    // Closing ends the last file request, so its end callback runs a third time.
    QCOMPARE(ended, 3);
}

MURALIS_TEST_MAIN(TestDisplaySelectionPopover)

} // namespace tst_displayselectionpopover

#include "tst_displayselectionpopover.moc"
