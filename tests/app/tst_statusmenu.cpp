// The status menu: its items in both states, every action's effect and rebuilds.

#include "app/AppDelegateTestKit.h"
#include "support/NoticeChecks.h"
#include "support/TestMain.h"

#include <QTemporaryDir>

namespace tst_statusmenu {

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

namespace {

// Translates key in the language current at the moment of the call. Data functions run after
// initTestCase, so the expected texts in their tables are the English ones.
QString t(const char* key)
{
    return L(QString::fromLatin1(key));
}

// Creates or truncates the file and writes one byte. A failed open fails the test, but QVERIFY
// returns only from this helper.
void touch(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

} // namespace

// Drives the tray menu through FakeProgram. Each test sets up the program's state, makes the
// delegate and starts it. It then compares menuOutline's flat list of entries or the effects of
// triggering an action, running the fake scheduler's pending work whenever a manager has announced
// a change.
class TestStatusMenu : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { LocalizationManager::shared().setLanguage(LocalizationManager::SupportedLanguage::english); }
    // English is set again before every test because languageChangeRetitlesMenuAndTooltip switches
    // to German and only sets English back at its end, which a failed check there would skip.
    void init() { LocalizationManager::shared().setLanguage(LocalizationManager::SupportedLanguage::english); }
    // Restores Qt's default after each test, whatever the test's delegate set it to.
    void cleanup() { QGuiApplication::setQuitOnLastWindowClosed(true); }

    void menuItemsInOrder_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<bool>("iconsHidden");
        QTest::addColumn<QStringList>("expected");
        // An outline entry reads "objectName: text", a separator is "-", and a checkable item ends
        // in " [ ]" or " [x]". Without video, the head (3 entries) and the tail (7) give 10
        // entries: six items and four separators.
        const QStringList head{QStringLiteral("openMainWindow: ") + t("open_main_window"), QStringLiteral("-"),
                               QStringLiteral("changeWallpaper: ") + t("change_wallpaper")};
        const QStringList tail{QStringLiteral("-"),
                               QStringLiteral("toggleDesktopIcons: ") + t("hide_desktop_icons")
                                   + QStringLiteral(" [ ]"),
                               QStringLiteral("-"),
                               QStringLiteral("showAbout: ") + t("about_us"),
                               QStringLiteral("showDonate: ") + t("donate_us"),
                               QStringLiteral("-"),
                               QStringLiteral("quitApplication: ") + t("quit_wallpaper")};
        QStringList tailHidden = tail;
        // Index 1 of the tail is the desktop-icons item, shown here ticked.
        tailHidden[1] = QStringLiteral("toggleDesktopIcons: ") + t("hide_desktop_icons") + QStringLiteral(" [x]");

        // playing has no effect in rows where running is false, since startVideo is only called
        // when running is true.
        QTest::newRow("no video wallpaper: six items, one of them to give, four separators")
            << false << true << false << false << head + tail;
        QTest::newRow("no video, icons hidden") << false << false << false << true << head + tailHidden;
        // With a video, the three video entries (separator, play/pause, mute) come right after the
        // head, so the outline has 13 entries; their titles follow the playing and muted state.
        QTest::newRow("video playing, sound on") << true << true << false << false
                                                 << head
                + QStringList{QStringLiteral("-"), QStringLiteral("togglePlayPause: ") + t("pause_wallpaper"),
                              QStringLiteral("toggleMute: ") + t("mute_wallpaper")}
                + tail;
        QTest::newRow("video paused and muted") << true << false << true << false
                                                << head
                + QStringList{QStringLiteral("-"), QStringLiteral("togglePlayPause: ") + t("resume_wallpaper"),
                              QStringLiteral("toggleMute: ") + t("unmute_wallpaper")}
                + tail;
    }
    void menuItemsInOrder()
    {
        QFETCH(bool, running);
        QFETCH(bool, playing);
        QFETCH(bool, muted);
        QFETCH(bool, iconsHidden);
        QFETCH(QStringList, expected);
        FakeProgram program;
        if (running)
            program.startVideo(playing, muted);
        program.app().desktopIcons().setDesktopIconsHidden(iconsHidden);
        // The state is set and its pending announcements are run before the delegate exists, so
        // the menu is first built from the settled state.
        program.scheduler.runPending();
        auto delegate = program.makeDelegate();
        delegate->start();
        QCOMPARE(menuOutline(delegate->trayMenu()), expected);
        // The tray icon's context menu is the delegate's menu itself, and Quit carries Ctrl+Q.
        QCOMPARE(delegate->trayIcon()->contextMenu(), delegate->trayMenu());
        QCOMPARE(menuAction(delegate->trayMenu(), QStringLiteral("quitApplication"))->shortcut(),
                 QKeySequence(Qt::CTRL | Qt::Key_Q));
    }

    void videoStateChangeRebuildsTheMenu()
    {
        FakeProgram program;
        auto delegate = program.makeDelegate();
        delegate->start();
        QVERIFY(!menuAction(delegate->trayMenu(), QStringLiteral("togglePlayPause")));
        // Kept to show that later rebuilds reuse this very menu and desktop-icons action instead
        // of making new ones.
        QMenu* menu = delegate->trayMenu();
        QAction* icons = menuAction(menu, QStringLiteral("toggleDesktopIcons"));
        program.startVideo(); // the manager announces its new state
        program.scheduler.runPending();
        // The one menu of the program's life, its other items kept as they were.
        QCOMPARE(delegate->trayMenu(), menu);
        QCOMPARE(delegate->trayIcon()->contextMenu(), menu);
        QCOMPARE(menuAction(menu, QStringLiteral("toggleDesktopIcons")), icons);
        QVERIFY(menuAction(menu, QStringLiteral("togglePlayPause")));
        QVERIFY(menuAction(menu, QStringLiteral("toggleMute")));
        program.app().videoWallpapers().stopVideoWallpaper();
        program.scheduler.runPending();
        QVERIFY(!menuAction(menu, QStringLiteral("togglePlayPause")));
        QVERIFY(!menuAction(menu, QStringLiteral("toggleMute")));
        QCOMPARE(menu->actions().size(), 10); // six items and four separators, as at first
        // Again, in place.
        program.startVideo();
        program.scheduler.runPending();
        // Positions 3 to 5 sit just after the head's three entries, which is where the video items
        // are inserted each time.
        QCOMPARE(menuOutline(menu).mid(3, 3),
                 (QStringList{QStringLiteral("-"), QStringLiteral("togglePlayPause: ") + t("pause_wallpaper"),
                              QStringLiteral("toggleMute: ") + t("mute_wallpaper")}));

        // The screens change: the video plays on, and so do its items.
        program.app().videoWallpapers().observeScreenConfiguration();
        program.scheduler.runPending();
        // A screen at x 1920, 1280×1024, is appended to the rig's list while the manager observes
        // the configuration. After the change the manager has two wallpaper windows, and the video
        // entries are unchanged.
        program.rig.displays.setScreens(program.rig.displays.screens()
                                        << FakeDisplays::screen(2, QStringLiteral("Right"), {1920, 0, 1280, 1024}));
        program.scheduler.runPending();
        QCOMPARE(program.app().videoWallpapers().wallpaperWindows().size(), 2);
        QCOMPARE(menuOutline(menu).mid(3, 3),
                 (QStringList{QStringLiteral("-"), QStringLiteral("togglePlayPause: ") + t("pause_wallpaper"),
                              QStringLiteral("toggleMute: ") + t("mute_wallpaper")}));
        // Triggering pause on the menu that lived through the screen change still reaches the
        // manager, and the item is retitled to resume.
        menuAction(menu, QStringLiteral("togglePlayPause"))->trigger();
        program.scheduler.runPending();
        QVERIFY(!program.app().videoWallpapers().isPlaying());
        QCOMPARE(menuAction(menu, QStringLiteral("togglePlayPause"))->text(), t("resume_wallpaper"));
    }

    void videoToggles_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<bool>("playingAfter");
        QTest::addColumn<bool>("mutedAfter");
        QTest::addColumn<QString>("titleBefore");
        QTest::addColumn<QString>("titleAfter");
        // Each row holds the action to trigger, the video's state before, its expected state
        // after, and the item's title before and after. The mute rows start playing, so only muted
        // changes.
        QTest::newRow("pause") << "togglePlayPause" << true << false << false << false << t("pause_wallpaper")
                               << t("resume_wallpaper");
        QTest::newRow("resume") << "togglePlayPause" << false << false << true << false << t("resume_wallpaper")
                                << t("pause_wallpaper");
        QTest::newRow("mute") << "toggleMute" << true << false << true << true << t("mute_wallpaper")
                              << t("unmute_wallpaper");
        QTest::newRow("unmute") << "toggleMute" << true << true << true << false << t("unmute_wallpaper")
                                << t("mute_wallpaper");
    }
    void videoToggles()
    {
        QFETCH(QString, action);
        QFETCH(bool, playing);
        QFETCH(bool, muted);
        QFETCH(bool, playingAfter);
        QFETCH(bool, mutedAfter);
        QFETCH(QString, titleBefore);
        QFETCH(QString, titleAfter);
        FakeProgram program;
        program.startVideo(playing, muted);
        auto delegate = program.makeDelegate();
        delegate->start();
        QMenu* menu = delegate->trayMenu();
        QAction* item = menuAction(menu, action);

        item->trigger();
        // Brought up to date at once, still with the old title until the manager has answered.
        QCOMPARE(item->text(), titleBefore);
        program.scheduler.runPending();
        const VideoWallpaperManager& video = program.app().videoWallpapers();
        QCOMPARE(video.isPlaying(), playingAfter);
        QCOMPARE(video.isMuted(), mutedAfter);
        // The same menu and the same item, retitled in place.
        QCOMPARE(delegate->trayMenu(), menu);
        // The same action pointer is in the same menu, so the item was retitled rather than
        // replaced.
        QCOMPARE(menuAction(menu, action), item);
        QCOMPARE(item->text(), titleAfter);
    }

    void desktopIconsItemTicksInPlace()
    {
        FakeProgram program;
        auto delegate = program.makeDelegate();
        delegate->start();
        QMenu* menu = delegate->trayMenu();
        QAction* item = menuAction(menu, QStringLiteral("toggleDesktopIcons"));
        // The desktop-icons item acts without running the scheduler: state and tick change on
        // trigger. The text stays "hide_desktop_icons" while the tick alone shows the state.
        item->trigger();
        QVERIFY(program.app().desktopIcons().isDesktopIconsHidden());
        QVERIFY(item->isChecked());
        QCOMPARE(delegate->trayMenu(), menu); // not rebuilt
        QCOMPARE(item->text(), t("hide_desktop_icons"));
        item->trigger();
        QVERIFY(!item->isChecked());
        QVERIFY(!program.app().desktopIcons().isDesktopIconsHidden());

        // Changed elsewhere: the tick follows at once, and after a rebuild.
        program.app().desktopIcons().setDesktopIconsHidden(true);
        QVERIFY(item->isChecked());
        // Setting the current language again rebuilds the menu. The item, looked up afresh, must
        // carry the tick from the desktop's hidden state.
        program.app().localization().setLanguage(program.app().localization().currentLanguage());
        program.scheduler.runPending();
        QVERIFY(menuAction(delegate->trayMenu(), QStringLiteral("toggleDesktopIcons"))->isChecked());
    }

    // Only a desktop with icons to hide is offered the item (Plasma's folder view and
    // GNOME Shell without an icon extension have no such setting); it comes back
    // once the desktop has one.
    void desktopIconsItemOnlyWhereItActs()
    {
        FakeProgram program;
        // Cleared before the delegate exists, so the first menu is built without the desktop-icons
        // item and its separator: 8 entries.
        program.rig.icons.supported = false;
        auto delegate = program.makeDelegate();
        delegate->start();
        program.scheduler.runPending();
        QMenu* menu = delegate->trayMenu();
        QCOMPARE(
            menuOutline(menu),
            (QStringList{QStringLiteral("openMainWindow: ") + t("open_main_window"), QStringLiteral("-"),
                         QStringLiteral("changeWallpaper: ") + t("change_wallpaper"), QStringLiteral("-"),
                         QStringLiteral("showAbout: ") + t("about_us"), QStringLiteral("showDonate: ") + t("donate_us"),
                         QStringLiteral("-"), QStringLiteral("quitApplication: ") + t("quit_wallpaper")}));
        program.startVideo();
        program.scheduler.runPending();
        // With video, the four entries after the head are separator, play/pause, mute and a
        // separator, and About follows at index 7. The video block therefore ends in its own
        // separator when the icon item is absent.
        QCOMPARE(menuOutline(menu).mid(3, 4),
                 (QStringList{QStringLiteral("-"), QStringLiteral("togglePlayPause: ") + t("pause_wallpaper"),
                              QStringLiteral("toggleMute: ") + t("mute_wallpaper"), QStringLiteral("-")}));
        QCOMPARE(menuOutline(menu).at(7), QStringLiteral("showAbout: ") + t("about_us"));

        program.rig.icons.supported = true;
        // Once the fake desktop reports support, checkAvailability and the pending work add the
        // item back, unticked.
        program.app().desktopIcons().checkAvailability();
        program.scheduler.runPending();
        QVERIFY(menuOutline(menu).contains(QStringLiteral("toggleDesktopIcons: ") + t("hide_desktop_icons")
                                           + QStringLiteral(" [ ]")));
    }

    // The desktop refuses the change: the user is told where they look (the window's
    // notices while it is shown, the desktop's notifications otherwise), and the tick
    // shows the desktop's state again.
    void refusedDesktopIconsChangeIsToldAndUnticked_data()
    {
        QTest::addColumn<bool>("windowShown");
        QTest::newRow("window closed") << false;
        QTest::newRow("window shown") << true;
    }
    void refusedDesktopIconsChangeIsToldAndUnticked()
    {
        QFETCH(bool, windowShown);
        FakeProgram program;
        auto delegate = program.makeDelegate();
        delegate->start();
        program.scheduler.runPending();
        // close() must be accepted, which leaves the program running with its window closed.
        if (!windowShown)
            QVERIFY(program.scene.mainWindow()->close()); // to the tray
        // With refusedWrites at 1, the change requested by the trigger below ends up refused.
        program.rig.icons.refusedWrites = 1;
        QAction* item = menuAction(delegate->trayMenu(), QStringLiteral("toggleDesktopIcons"));
        item->trigger();
        // The tick appears at once. Only after a second of fake time has the refusal come back,
        // clearing the tick and leaving the icons shown. The failure text then reaches exactly one
        // place: the notifier when the window is closed, or the window's error notices when it is
        // shown.
        QVERIFY(item->isChecked());
        program.scheduler.advance(1s);
        QVERIFY(!item->isChecked());
        QVERIFY(!program.app().desktopIcons().isDesktopIconsHidden());
        const QString text = t("desktop_icons_change_failed");
        QCOMPARE(program.notifier.bodies(), windowShown ? QStringList{} : QStringList{text});
        QCOMPARE(errorNotices(program.app().notices()), windowShown ? QStringList{text} : QStringList{});
    }

    void languageChangeRetitlesMenuAndTooltip()
    {
        FakeProgram program;
        program.startVideo();
        auto delegate = program.makeDelegate();
        delegate->start();
        LocalizationManager::shared().setLanguage(LocalizationManager::SupportedLanguage::german);
        program.scheduler.runPending();
        // t reads the current language, so this is now the German text; comparing it with the
        // English literal proves the switch took effect.
        const QString german = t("open_main_window");
        QVERIFY(german != QStringLiteral("Open Main Window"));
        QCOMPARE(menuAction(delegate->trayMenu(), QStringLiteral("openMainWindow"))->text(), german);
        // The play/pause item keeps its state-dependent key through the retitle, and the tray
        // tooltip is retranslated too.
        QCOMPARE(menuAction(delegate->trayMenu(), QStringLiteral("togglePlayPause"))->text(), t("pause_wallpaper"));
        QCOMPARE(delegate->trayIcon()->toolTip(), t("app_name"));
        LocalizationManager::shared().setLanguage(LocalizationManager::SupportedLanguage::english);
    }

    void quitEndsTheProgram()
    {
        FakeProgram program;
        auto delegate = program.makeDelegate();
        delegate->start();
        menuAction(delegate->trayMenu(), QStringLiteral("quitApplication"))->trigger();
        // Exactly one termination is recorded for one trigger.
        QCOMPARE(program.terminations.size(), 1);
    }

    // The menu's item runs the program's random change, which follows the sources
    // and the change mode.
    void changeWallpaperItemRunsTheRandomChange_data()
    {
        QTest::addColumn<WallpaperChangeMode>("mode");
        QTest::addColumn<QStringList>("notifications");
        QTest::addColumn<int>("filesSet");
        QTest::newRow("random") << WallpaperChangeMode::random << QStringList{} << 1;
        QTest::newRow("manual") << WallpaperChangeMode::manual << QStringList{t("manual_mode_tip")} << 0;
    }
    void changeWallpaperItemRunsTheRandomChange()
    {
        QFETCH(WallpaperChangeMode, mode);
        QFETCH(QStringList, notifications);
        QFETCH(int, filesSet);
        // A temporary folder holding one picture is the only local source; the folder is removed
        // when it leaves scope.
        QTemporaryDir folder;
        touch(folder.filePath(QStringLiteral("a.jpg")));
        FakeProgram program;
        program.settings().setWallpaperSources({WallpaperSource::local});
        program.settings().setWallpaperChangeMode(mode);
        program.settings().setLocalWallpaperPath(QUrl::fromLocalFile(folder.path()));
        auto delegate = program.makeDelegate();
        delegate->start();

        menuAction(delegate->trayMenu(), QStringLiteral("changeWallpaper"))->trigger();
        program.scheduler.runPending();
        // Random mode sets the folder's one file and sends no notification. Manual mode sets
        // nothing and sends the manual_mode_tip notification. filesSet only serves as a flag
        // choosing between those two lists.
        QCOMPARE(program.notifier.bodies(), notifications);
        QCOMPARE(program.filesSet(), filesSet ? QStringList{folder.filePath(QStringLiteral("a.jpg"))} : QStringList{});
    }
};

MURALIS_TEST_MAIN(TestStatusMenu)

} // namespace tst_statusmenu

#include "tst_statusmenu.moc"
