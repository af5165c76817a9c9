// The delegate's part of the start, the main window's finding, showing and making, and the
// foreground and background modes.

#include "app/AppDelegateTestKit.h"
#include "app/DonationWindow.h"
#include "app/WindowPlacement.h"
#include "platform/LoginItems.h"
#include "platform/fake/FakeWindowList.h"
#include "support/TestMain.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

namespace tst_appdelegate {

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

namespace {
enum class WindowState { open, closed, neverOpened };

// Whether the window sits in the middle of the usable area. It is placed before it
// is first shown, when the desktop's frame around it is not known yet: its inside is
// centred to within the frame's width.
bool centred(const QWidget& window)
{
    constexpr int kFrameMargin = 2; // the offscreen platform's frame
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint off = window.geometry().center() - area.center();
    return qAbs(off.x()) <= kFrameMargin && qAbs(off.y()) <= kFrameMargin;
}
} // namespace

class TestAppDelegate : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QGuiApplication::setQuitOnLastWindowClosed(true); }

    void startShowsTrayIconWindowAndEntersForeground()
    {
        FakeProgram program;
        program.settings().setIntelligentWallpaperControl(true);
        auto delegate = program.makeDelegate();
        delegate->start();
        QWidget* window = program.scene.createMainWindow();

        QVERIFY(delegate->trayIcon());
        QVERIFY(delegate->trayMenu());
        QCOMPARE(delegate->trayIcon()->toolTip(), L(QStringLiteral("app_name")));
        QVERIFY(!delegate->trayIcon()->icon().isNull());
        QVERIFY(delegate->isInForegroundMode());
        QCOMPARE(program.backgroundEntries, 0);
        QVERIFY(!program.monitoring()); // no video plays: nothing to pause
        QVERIFY(!QGuiApplication::quitOnLastWindowClosed());

        // The window is shown on the next turn, centred in the usable area.
        QVERIFY(!window->isVisible());
        program.scheduler.runPending();
        QVERIFY(window->isVisible());
        QVERIFY(centred(*window));
        QCOMPARE(program.windowsMade(), QList<MenuItem>{MenuItem::wallpapers}); // the owner's one window

        // Placed once, when it was made: a window the person has moved meanwhile stays
        // where they put it while the start goes on.
        const QPoint moved = window->pos() + QPoint(40, 30);
        window->move(moved);
        program.scheduler.advance(1s);
        QVERIFY(window->isVisible());
        QCOMPARE(window->pos(), moved);
        QCOMPARE(program.windowsMade().size(), 1);
    }

    void launchedAtLoginShowsNothingButIsInForeground()
    {
        FakeProgram program;
        QWidget* window = program.addMainWindow(false);
        auto delegate = program.makeDelegate({QStringLiteral("muralis"), QStringLiteral("-launched-at-login")});
        delegate->start();
        program.scheduler.advance(1s);
        QVERIFY(!window->isVisible());
        QVERIFY(program.windowsMade().isEmpty());
        QVERIFY(delegate->isInForegroundMode());
    }

    void noMainWindowMakesOneAtOnce()
    {
        FakeProgram program;
        auto delegate = program.makeDelegate();
        delegate->start();
        QVERIFY(program.windowsMade().isEmpty());
        program.scheduler.runPending();
        QCOMPARE(program.windowsMade(), QList<MenuItem>{MenuItem::wallpapers});
        // Made by the main window's one owner, which keeps it, and placed in the middle.
        QWidget* window = program.scene.mainWindow();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), L(QStringLiteral("app_name")));
        QVERIFY(!window->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(centred(*window));
    }

    // Only the owner's window is the main window: another window that calls itself
    // so is neither shown nor taken for it, and its closing changes no mode.
    void onlyTheOwnersWindowIsTheMainWindow()
    {
        FakeProgram program;
        QWidget impostor;
        impostor.setObjectName(MainWindow::ObjectName);
        auto delegate = program.makeDelegate();
        delegate->start();
        program.scheduler.advance(1s);
        QVERIFY(!impostor.isVisible());
        QVERIFY(!delegate->isMainWindow(&impostor));
        QCOMPARE(program.windowsMade(), QList<MenuItem>{MenuItem::wallpapers});
        QVERIFY(delegate->isMainWindow(program.scene.mainWindow()));
        QVERIFY(program.scene.mainWindow()->isVisible());

        impostor.show();
        impostor.close();
        program.scheduler.advance(1s);
        QVERIFY(delegate->isInForegroundMode());
    }

    void closingTheMainWindowEntersBackgroundAndTheMenuBringsItBack()
    {
        FakeProgram program;
        program.settings().setIntelligentWallpaperControl(true);
        MainWindow* window = program.addPagedMainWindow(true);
        window->showPage(MenuItem::settings);
        auto delegate = program.makeDelegate();
        delegate->start();
        program.scheduler.runPending();
        QCOMPARE(program.backgroundEntries, 0);

        QVERIFY(window->close());
        QVERIFY(delegate->isInForegroundMode()); // only after 0.1 s
        program.scheduler.advance(100ms);
        QVERIFY(!delegate->isInForegroundMode());
        QCOMPARE(program.backgroundEntries, 1);
        // The application's "last window closed" of the same close announces nothing more.
        delegate->onLastWindowClosed();
        QCOMPARE(program.backgroundEntries, 1);
        QVERIFY(delegate->trayIcon());

        program.rig.activation.brought.clear();
        menuAction(delegate->trayMenu(), QStringLiteral("openMainWindow"))->trigger();
        QVERIFY(window->isVisible());
        // Brought to the user by the desktop's own means, also from another workspace.
        QCOMPARE(program.rig.activation.brought.size(), 1);
        QCOMPARE(program.rig.activation.brought.first(), window->windowHandle());
        QVERIFY(delegate->isInForegroundMode());
        QCOMPARE(FakeProgram::pageOf(window), MenuItem::wallpapers);
        QVERIFY(program.windowsMade().isEmpty());
    }

    // While a video plays and intelligent control is on, a covered display pauses
    // whether the window is open, closed to the tray, or was never opened (a start at
    // login); only the setting or the end of the video stops the watch.
    void coveredDisplayPausesAsLongAsTheVideoPlays_data()
    {
        QTest::addColumn<WindowState>("window");
        QTest::addColumn<bool>("intelligent");
        QTest::newRow("window open") << WindowState::open << true;
        QTest::newRow("window closed to the tray") << WindowState::closed << true;
        QTest::newRow("started at login") << WindowState::neverOpened << true;
        QTest::newRow("intelligent control off") << WindowState::closed << false;
    }
    void coveredDisplayPausesAsLongAsTheVideoPlays()
    {
        QFETCH(WindowState, window);
        QFETCH(bool, intelligent);
        FakeProgram program;
        program.settings().setIntelligentWallpaperControl(intelligent);
        MainWindow* main = program.addPagedMainWindow(window != WindowState::neverOpened);
        QStringList arguments{QStringLiteral("muralis")};
        if (window == WindowState::neverOpened)
            arguments << LoginItems::LaunchedAtLoginArgument;
        auto delegate = program.makeDelegate(arguments);
        delegate->start();
        program.scheduler.advance(1s);
        program.startVideo();
        VideoWallpaperManager& video = program.app().videoWallpapers();
        QCOMPARE(video.wallpaperWindows().size(), 1);
        const quint32 display = video.displayPlayerMap().firstKey();
        QCOMPARE(program.monitoring(), intelligent);
        if (window == WindowState::closed) {
            QVERIFY(main->close());
            program.scheduler.advance(1s);
            QVERIFY(!delegate->isInForegroundMode());
        }
        QCOMPARE(program.monitoring(), intelligent);

        // A full-screen window over the display, seen at the next check.
        program.rig.windows.list = {FakeWindowList::window({0, 0, 1920, 1080}, WindowList::Kind::normal, true)};
        program.scheduler.advance(WindowMonitorManager::MonitoringInterval);
        QCOMPARE(video.pausedDisplays().contains(display), intelligent);
        QCOMPARE(video.displayPlayerMap().value(display)->isPlaying(), !intelligent);
        program.rig.windows.list.clear();
        program.scheduler.advance(WindowMonitorManager::MonitoringInterval);
        QVERIFY(video.pausedDisplays().isEmpty());
        QVERIFY(video.displayPlayerMap().value(display)->isPlaying());

        // The end of the video ends the watch.
        video.stopVideoWallpaper();
        program.scheduler.runPending();
        QVERIFY(!program.monitoring());
    }

    void closeAndReopenInQuickSuccessionStaysInForeground()
    {
        FakeProgram program;
        QWidget* window = program.addMainWindow(true);
        auto delegate = program.makeDelegate();
        delegate->start();
        program.scheduler.runPending();

        window->close();
        program.scheduler.advance(50ms);
        delegate->openMainWindow();
        program.scheduler.advance(1s);
        QVERIFY(window->isVisible());
        QVERIFY(delegate->isInForegroundMode());
        QCOMPARE(program.backgroundEntries, 0);

        // And the other way round: reopened, then closed again before the old switch was due.
        window->close();
        program.scheduler.advance(50ms);
        delegate->openMainWindow();
        window->close();
        program.scheduler.advance(1s);
        QVERIFY(!delegate->isInForegroundMode());
        QCOMPARE(program.backgroundEntries, 1);
    }

    void refusedCloseKeepsForeground()
    {
        // Refuses every close, as a window with unsaved work would.
        class Stubborn : public QObject {
        protected:
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() != QEvent::Close)
                    return false;
                event->ignore();
                return true;
            }
        };
        FakeProgram program;
        QWidget* window = program.addMainWindow(true);
        Stubborn stubborn;
        window->installEventFilter(&stubborn);
        auto delegate = program.makeDelegate();
        delegate->start();
        program.scheduler.runPending();
        QVERIFY(!window->close());
        program.scheduler.advance(1s);
        QVERIFY(delegate->isInForegroundMode());
        QVERIFY(program.terminations.isEmpty());
    }

    // Without a tray, closing the window ends the program, unless a video wallpaper
    // runs: then the program stays, says so once with a button that quits.
    void closingWithoutTray_data()
    {
        QTest::addColumn<int>("video"); // 0 none, 1 playing, 2 paused
        QTest::addColumn<bool>("stays");
        QTest::newRow("no video: quits") << 0 << false;
        QTest::newRow("video playing: stays") << 1 << true;
        QTest::newRow("video paused: stays") << 2 << true;
    }
    void closingWithoutTray()
    {
        QFETCH(int, video);
        QFETCH(bool, stays);
        FakeProgram program;
        program.tray.available = false;
        QWidget* window = program.addMainWindow(true);
        auto delegate = program.makeDelegate();
        delegate->start();
        program.scheduler.runPending();
        if (video)
            program.startVideo(video == 1);
        window->close();
        program.scheduler.advance(100ms);
        if (!stays) {
            QCOMPARE(program.terminations.size(), 1);
            QCOMPARE(program.backgroundEntries, 0);
            QVERIFY(program.notifier.messages.isEmpty());
            return;
        }
        QVERIFY(program.terminations.isEmpty());
        QVERIFY(!delegate->isInForegroundMode());
        QCOMPARE(program.backgroundEntries, 1);
        QCOMPARE(program.rig.app().videoWallpapers().isPlaying(), video == 1);
        QCOMPARE(program.notifier.messages.size(), 1);
        QCOMPARE(program.notifier.messages[0].title, L(QStringLiteral("app_name")));
        QCOMPARE(program.notifier.messages[0].body, L(QStringLiteral("video_keeps_playing_without_window")));
        QCOMPARE(program.notifier.messages[0].action.label, L(QStringLiteral("quit_wallpaper")));
        program.scheduler.advance(1h);
        QVERIFY(program.terminations.isEmpty());
        // Choosing the message itself (all GNOME's message list offers) opens the
        // window, which holds Quit; its button quits.
        program.notifier.open(0);
        QVERIFY(window->isVisible());
        QVERIFY(delegate->isInForegroundMode());
        QVERIFY(program.terminations.isEmpty());
        program.notifier.choose(0);
        QCOMPARE(program.terminations.size(), 1);
    }

    // Windowless without a tray: another start's request brings the window back, a
    // second close says nothing again, and once the video stops the program ends.
    void windowlessProgramWithoutTrayFollowsItsVideo()
    {
        FakeProgram program;
        program.tray.available = false;
        QWidget* window = program.addMainWindow(true);
        auto delegate = program.makeDelegate();
        delegate->start();
        program.scheduler.runPending();
        program.startVideo();
        window->close();
        program.scheduler.advance(100ms);
        QVERIFY(!delegate->isInForegroundMode());

        delegate->openMainWindow();
        QVERIFY(window->isVisible());
        QVERIFY(delegate->isInForegroundMode());
        // A video that stops while the window is open ends nothing.
        program.rig.app().videoWallpapers().stopVideoWallpaper();
        program.scheduler.advance(1min);
        QVERIFY(program.terminations.isEmpty());

        program.startVideo();
        window->close();
        program.scheduler.advance(100ms);
        QVERIFY(!delegate->isInForegroundMode());
        QCOMPARE(program.notifier.messages.size(), 1); // once per run
        // A video replaced by another keeps the program; one that stops for good ends it.
        program.rig.app().videoWallpapers().stopVideoWallpaper();
        program.scheduler.advance(AppDelegate::WindowlessEndDelay / 2);
        program.startVideo();
        program.scheduler.advance(1min);
        QVERIFY(program.terminations.isEmpty());
        program.rig.app().videoWallpapers().stopVideoWallpaper();
        program.scheduler.advance(AppDelegate::WindowlessEndDelay);
        QCOMPARE(program.terminations.size(), 1);
    }

    // Another start's launcher token brings the main window forward, once: the one
    // there is, or the one made for the request.
    void anotherStartsTokenBringsTheWindowOnce_data()
    {
        QTest::addColumn<bool>("windowThere");
        QTest::newRow("window closed to the tray") << true;
        QTest::newRow("no window made yet") << false;
    }
    void anotherStartsTokenBringsTheWindowOnce()
    {
        QFETCH(bool, windowThere);
        FakeProgram program;
        if (windowThere)
            program.addMainWindow(false);
        auto delegate = program.makeDelegate({LoginItems::LaunchedAtLoginArgument});
        delegate->start();
        program.scheduler.runPending();
        QVERIFY(program.rig.activation.brought.isEmpty());

        const LaunchToken token{QStringLiteral("wl-token"), QStringLiteral("launcher_TIME5")};
        delegate->openMainWindowForLaunch(token);
        program.scheduler.advance(1s);
        QWidget* window = program.scene.mainWindow();
        QVERIFY(window && window->isVisible());
        QCOMPARE(program.rig.activation.brought.constFirst(), window->windowHandle());
        QCOMPARE(program.rig.activation.tokens.constFirst(), token);
        delegate->openMainWindow();
        program.scheduler.advance(1s);
        QCOMPARE(program.rig.activation.tokens.constLast(), LaunchToken{});
    }

    // This start's own launcher token brings the first window forward; a start at
    // login shows none, and its token is not kept for a window asked for later.
    void firstWindowComesWithThisStartsToken_data()
    {
        QTest::addColumn<bool>("atLogin");
        QTest::newRow("started by the person") << false;
        QTest::newRow("started at login") << true;
    }
    void firstWindowComesWithThisStartsToken()
    {
        QFETCH(bool, atLogin);
        FakeProgram program;
        program.addMainWindow(false);
        auto delegate
            = program.makeDelegate(atLogin ? QStringList{LoginItems::LaunchedAtLoginArgument} : QStringList{});
        const LaunchToken token{{}, QStringLiteral("gnome-shell/Muralis Dynamic Wallpaper/4600-6-vm_TIME3824820")};
        delegate->start(token);
        program.scheduler.runPending();
        if (atLogin) {
            QVERIFY(program.rig.activation.tokens.isEmpty());
            delegate->openMainWindow();
        }
        QCOMPARE(program.rig.activation.tokens.constFirst(), atLogin ? LaunchToken{} : token);
    }

    // The standard quit keys end the program from every window of it, as from the
    // tray menu: the main window, a sheet over it (which blocks the main window's
    // own shortcuts), a window of its own such as the display choice.
    void quitKeysQuitFromEveryWindow_data()
    {
        QTest::addColumn<int>("where"); // 0 main window, 1 sheet, 2 separate window
        QTest::newRow("main window") << 0;
        QTest::newRow("sheet over the main window") << 1;
        QTest::newRow("a window of its own") << 2;
    }
    void quitKeysQuitFromEveryWindow()
    {
        QFETCH(int, where);
        FakeProgram program;
        MainWindow* window = program.addPagedMainWindow(true);
        auto delegate = program.makeDelegate();
        delegate->start();
        program.scheduler.runPending();
        std::unique_ptr<QWidget> other;
        QWidget* target = window;
        if (where > 0) {
            other = std::make_unique<QWidget>(where == 1 ? window : nullptr, where == 1 ? Qt::Dialog : Qt::Window);
            if (where == 1)
                other->setWindowModality(Qt::WindowModal);
            auto* field = new QLineEdit(other.get()); // a focused field sees the keys first
            other->show();
            field->setFocus();
            target = field;
        }
        target->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(target->window()));
        QTest::keySequence(target, MainWindow::quitShortcuts().constFirst());
        QCOMPARE(program.terminations.size(), 1);
        // Other keys pass.
        QTest::keyClick(target, Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(program.terminations.size(), 1);
    }

    void closingAnotherWindowIsIgnored()
    {
        FakeProgram program;
        QWidget* window = program.addMainWindow(true);
        QWidget other;
        other.setObjectName(QStringLiteral("display-selection"));
        other.show();
        auto delegate = program.makeDelegate();
        delegate->start();
        program.scheduler.runPending();
        other.close();
        program.scheduler.advance(1s);
        QVERIFY(delegate->isInForegroundMode());
        QVERIFY(window->isVisible());
    }

    void pagesFromTheMenu_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<MenuItem>("page");
        QTest::newRow("open main window") << "openMainWindow" << MenuItem::wallpapers;
        QTest::newRow("about") << "showAbout" << MenuItem::about;
        QTest::newRow("donate") << "showDonate" << MenuItem::donate;
    }
    void pagesFromTheMenu()
    {
        QFETCH(QString, action);
        QFETCH(MenuItem, page);
        {
            // An open window is switched to the page.
            FakeProgram program;
            MainWindow* window = program.addPagedMainWindow(false);
            window->showPage(MenuItem::settings);
            window->showMinimized();
            auto delegate = program.makeDelegate();
            delegate->start();
            program.scheduler.runPending();
            menuAction(delegate->trayMenu(), action)->trigger();
            QCOMPARE(FakeProgram::pageOf(window), page);
            QVERIFY(window->isVisible());
            QVERIFY(!window->isMinimized());
            QVERIFY(delegate->isInForegroundMode());
        }
        {
            // Without a window one is made on the page.
            FakeProgram program;
            auto delegate = program.makeDelegate();
            delegate->start();
            program.scheduler.advance(1s);
            delete program.scene.mainWindow();
            QVERIFY(program.windowsMade().isEmpty());
            menuAction(delegate->trayMenu(), action)->trigger();
            program.scheduler.advance(1s);
            QCOMPARE(program.windowsMade(), QList<MenuItem>{page});
        }
    }

    void donationWindowIsMadeOnceAndKept()
    {
        FakeProgram program;
        auto delegate = program.makeDelegate();
        int made = 0;
        delegate->setDonationWindowContent([&made] {
            ++made;
            auto* content = new QWidget;
            content->setObjectName(QStringLiteral("donationContent"));
            return content;
        });
        delegate->start();
        program.scheduler.advance(1s);
        const QList<MenuItem> windowsBefore = program.windowsMade();
        QVERIFY(!delegate->donationWindow());

        delegate->showDonationWindow();
        QPointer<QWidget> window = delegate->donationWindow();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(window->isWindow());
        QCOMPARE(window->windowTitle(), L(QStringLiteral("donate_us")));
        QCOMPARE(window->size(), DonationWindow::ContentSize);
        QCOMPARE(window->minimumSize(), DonationWindow::MinimumSize);
        QVERIFY(window->findChild<QWidget*>(QStringLiteral("donationContent")));
        QVERIFY(!delegate->isMainWindow(window));
        // The main window is left alone.
        QCOMPARE(program.windowsMade(), windowsBefore);

        // Closing keeps the window; the next call shows the same one again.
        window->close();
        QVERIFY(window);
        QVERIFY(!window->isVisible());
        delegate->showDonationWindow();
        QCOMPARE(delegate->donationWindow(), window.data());
        QVERIFY(window->isVisible());
        QCOMPARE(made, 1);

        delegate.reset();
        QVERIFY(window.isNull());
    }

    // A language change while the window is open makes its content and title anew,
    // and the tray's next request shows that same window, in the new language.
    void donationWindowFollowsALanguageSwitch()
    {
        FakeProgram program;
        auto delegate = program.makeDelegate();
        QStringList made;
        delegate->setDonationWindowContent([&made] {
            made << L(QStringLiteral("donate_us"));
            auto* content = new QLabel(made.last());
            content->setObjectName(QStringLiteral("donationContent"));
            return content;
        });
        delegate->start();
        program.scheduler.advance(1s);
        LocalizationManager& l = program.app().localization();
        delegate->showDonationWindow();
        QPointer<QWidget> window = delegate->donationWindow();
        QVERIFY(window);
        const QString english = l.localizedString(QStringLiteral("donate_us"), SupportedLanguage::english);
        QCOMPARE(window->windowTitle(), english);

        l.setLanguage(SupportedLanguage::arabic);
        program.scheduler.advance(1s);
        const QString arabic = l.localizedString(QStringLiteral("donate_us"), SupportedLanguage::arabic);
        QVERIFY(arabic != english);
        QCOMPARE(made, (QStringList{english, arabic}));
        QCOMPARE(window->windowTitle(), arabic);
        auto* content = qobject_cast<QLabel*>(static_cast<DonationWindow*>(window.data())->content());
        QVERIFY(content);
        QCOMPARE(content->text(), arabic);

        window->close();
        delegate->showDonationWindow();
        QCOMPARE(delegate->donationWindow(), window.data());
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), arabic);
        QCOMPARE(made.size(), 2);
        l.setLanguage(SupportedLanguage::english);
    }

    // Without content set on the delegate, the window shows the page registry's
    // donation content, made with the services.
    void donationWindowShowsTheRegistrysContent()
    {
        FakeProgram program;
        QStringList made;
        program.pages.setDonationWindowContent([&made](PageContext& context, QWidget* parent) {
            made << context.services().localization().localizedString(QStringLiteral("donate_us"));
            auto* content = new QWidget(parent);
            content->setObjectName(QStringLiteral("registryContent"));
            return content;
        });
        auto delegate = program.makeDelegate();
        delegate->showDonationWindow();
        QVERIFY(delegate->donationWindow());
        QVERIFY(delegate->donationWindow()->findChild<QWidget*>(QStringLiteral("registryContent")));
        QCOMPARE(made, QStringList{L(QStringLiteral("donate_us"))});
    }

    void centredOrigin_data()
    {
        QTest::addColumn<QRect>("visible");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("titleBar");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("fits") << QRect(0, 0, 1920, 1080) << QSize(1280, 854) << 0 << QPoint(320, 113);
        QTest::newRow("below a top panel") << QRect(0, 32, 1920, 1048) << QSize(1280, 854) << 0 << QPoint(320, 129);
        QTest::newRow("second screen") << QRect(1920, 0, 1280, 1024) << QSize(640, 480) << 0 << QPoint(2240, 272);
        QTest::newRow("too large: left and top edges win")
            << QRect(0, 32, 1024, 736) << QSize(1280, 854) << 0 << QPoint(0, 32);
        QTest::newRow("exactly the area") << QRect(10, 20, 800, 600) << QSize(800, 600) << 0 << QPoint(10, 20);
        // Before the window manager frames it, the title bar comes on top of the place asked for.
        QTest::newRow("unframed, room to spare: centred as it is")
            << QRect(0, 0, 1920, 1080) << QSize(1280, 854) << 40 << QPoint(320, 113);
        QTest::newRow("unframed on a 1280x720 screen: raised so the title bar fits")
            << QRect(0, 0, 1280, 720) << QSize(1280, 680) << 40 << QPoint(0, 0);
        QTest::newRow("unframed below a top panel: raised no higher than the panel")
            << QRect(0, 27, 1366, 741) << QSize(1280, 701) << 40 << QPoint(43, 27);
        QTest::newRow("unframed, with the title bar taller than the area: the top edge wins")
            << QRect(0, 0, 1920, 1080) << QSize(1280, 1067) << 40 << QPoint(320, 0);
    }
    void centredOrigin()
    {
        QFETCH(QRect, visible);
        QFETCH(QSize, size);
        QFETCH(int, titleBar);
        QFETCH(QPoint, expected);
        QCOMPARE(WindowPlacement::centredOrigin(visible, size, titleBar), expected);
    }

    void hasVisibleMainWindowIgnoresHiddenAndMinimised()
    {
        FakeProgram program;
        QVERIFY(!program.scene.hasVisibleMainWindow());
        QWidget* window = program.addMainWindow(false);
        QVERIFY(!program.scene.hasVisibleMainWindow());
        window->showMinimized();
        QVERIFY(!program.scene.hasVisibleMainWindow());
        window->showNormal();
        QVERIFY(program.scene.hasVisibleMainWindow());
    }
};

// A screen the main window fits on, so it can be centred.
MURALIS_TEST_MAIN_ON_SCREEN(TestAppDelegate, 1920, 1080)

} // namespace tst_appdelegate

#include "tst_appdelegate.moc"
