// The launch sequence, the main window's finding, showing and making, and the
// foreground and background modes.

#include "app/AppDelegateTestKit.h"
#include "app/DonationWindow.h"
#include "app/WindowPlacement.h"
#include "support/TestMain.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;
using Mode = ActivationPolicy::Mode;

class TestAppDelegate : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QGuiApplication::setQuitOnLastWindowClosed(true); }

    void bundledVideoIsThere()
    {
        QVERIFY(QFile::exists(AppDelegate::WallpaperResource));
        QFile video(AppDelegate::WallpaperResource);
        QVERIFY(video.open(QIODevice::ReadOnly));
        QVERIFY(video.size() > 1000);
        QCOMPARE(video.read(12).mid(4, 4), QByteArray("ftyp"));
    }

    void launchShowsStatusItemWindowAndEntersForeground_data()
    {
        QTest::addColumn<bool>("intelligent");
        QTest::newRow("intelligent control on") << true;
        QTest::newRow("intelligent control off") << false;
    }
    void launchShowsStatusItemWindowAndEntersForeground()
    {
        QFETCH(bool, intelligent);
        FakeProgram program;
        program.settings().setIntelligentWallpaperControl(intelligent);
        QWidget* window = program.addMainWindow(false);
        auto delegate = program.makeDelegate();
        delegate->applicationDidFinishLaunching();

        QVERIFY(delegate->statusItem());
        QVERIFY(delegate->statusBarMenu());
        QCOMPARE(delegate->statusItem()->toolTip(), L(QStringLiteral("app_name")));
        QVERIFY(!delegate->statusItem()->icon().isNull());
        QCOMPARE(program.policy.requests, QList<Mode>{Mode::regular});
        QCOMPARE(program.backgroundEntries, 0);
        QCOMPARE(program.monitoring(), intelligent);
        QVERIFY(!QGuiApplication::quitOnLastWindowClosed());

        // The window is shown on the next turn, centred in the usable area.
        QVERIFY(!window->isVisible());
        program.scheduler.runPending();
        QVERIFY(window->isVisible());
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(qAbs(window->frameGeometry().center().x() - area.center().x()) <= 1);
        QVERIFY(qAbs(window->frameGeometry().center().y() - area.center().y()) <= 1);
        QVERIFY(program.windowsMade().isEmpty());
    }

    void launchWithoutBundledVideoStopsAfterObservers()
    {
        FakeProgram program;
        QWidget* window = program.addMainWindow(true);
        auto delegate = program.makeDelegate({}, QStringLiteral(":/media/missing.mp4"));
        QTest::ignoreMessage(QtWarningMsg, "No video URL available");
        delegate->applicationDidFinishLaunching();
        program.scheduler.advance(1s);

        QVERIFY(!delegate->statusItem());
        QVERIFY(program.policy.requests.isEmpty());
        QVERIFY(!program.monitoring());
        QCOMPARE(program.backgroundEntries, 0);
        // Without a status item nothing could bring the program back: closing quits as usual.
        QVERIFY(QGuiApplication::quitOnLastWindowClosed());
        window->close();
        program.scheduler.advance(1s);
        QVERIFY(program.policy.requests.isEmpty());
        // The language is followed all the same: a change makes the menu.
        QVERIFY(!delegate->statusBarMenu());
        program.app().localization().setLanguage(SupportedLanguage::german);
        program.scheduler.runPending();
        QVERIFY(delegate->statusBarMenu());
    }

    void launchedAtLoginShowsNothingButIsInForeground()
    {
        FakeProgram program;
        QWidget* window = program.addMainWindow(false);
        auto delegate = program.makeDelegate({QStringLiteral("muralis"), QStringLiteral("-launched-at-login")});
        delegate->applicationDidFinishLaunching();
        program.scheduler.advance(1s);
        QVERIFY(!window->isVisible());
        QVERIFY(program.windowsMade().isEmpty());
        QVERIFY(delegate->isInForegroundMode());
    }

    void noMainWindowMakesTheFallbackWindowAfterTheSecondSearch()
    {
        FakeProgram program;
        auto delegate = program.makeDelegate();
        delegate->applicationDidFinishLaunching();
        program.scheduler.runPending();
        QVERIFY(program.windowsMade().isEmpty()); // the second search comes 0.2 s later
        program.scheduler.advance(199ms);
        QVERIFY(program.windowsMade().isEmpty());
        program.scheduler.advance(1ms);
        QCOMPARE(program.windowsMade(), QList<MenuItem>{MenuItem::wallpapers});
        // Made by the main window's one owner, which keeps it.
        QWidget* window = program.scene.mainWindow();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), L(QStringLiteral("app_name")));
        QVERIFY(!window->testAttribute(Qt::WA_DeleteOnClose));
    }

    // Only the owner's window is the main window: another window that calls itself
    // so is neither shown nor taken for it, and its closing changes no mode.
    void onlyTheOwnersWindowIsTheMainWindow()
    {
        FakeProgram program;
        QWidget impostor;
        impostor.setObjectName(MainWindow::ObjectName);
        auto delegate = program.makeDelegate();
        delegate->applicationDidFinishLaunching();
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

    void windowMadeDuringTheWaitIsUsedInstead()
    {
        FakeProgram program;
        auto delegate = program.makeDelegate();
        delegate->openMainWindowWithTab(MenuItem::settings);
        QWidget* window = program.addPagedMainWindow(false);
        program.scheduler.advance(200ms);
        QVERIFY(program.windowsMade().isEmpty());
        QVERIFY(window->isVisible());
        QCOMPARE(FakeProgram::pageOf(window), MenuItem::settings);
    }

    void closingTheMainWindowEntersBackgroundAndTheMenuBringsItBack()
    {
        FakeProgram program;
        program.settings().setIntelligentWallpaperControl(true);
        MainWindow* window = program.addPagedMainWindow(true);
        window->showPage(MenuItem::settings);
        auto delegate = program.makeDelegate();
        delegate->applicationDidFinishLaunching();
        program.scheduler.runPending();
        QVERIFY(program.monitoring());
        QCOMPARE(program.backgroundEntries, 0);

        QVERIFY(window->close());
        QVERIFY(delegate->isInForegroundMode()); // only after 0.1 s
        program.scheduler.advance(100ms);
        QVERIFY(!delegate->isInForegroundMode());
        QCOMPARE(program.policy.requests.last(), Mode::accessory);
        QVERIFY(!program.monitoring());
        QCOMPARE(program.backgroundEntries, 1);
        QVERIFY(delegate->statusItem());

        program.rig.activation.brought.clear();
        menuAction(delegate->statusBarMenu(), QStringLiteral("openMainWindow"))->trigger();
        QVERIFY(window->isVisible());
        // Brought to the user by the desktop's own means, also from another workspace.
        QCOMPARE(program.rig.activation.brought.size(), 1);
        QCOMPARE(program.rig.activation.brought.first(), window->windowHandle());
        QVERIFY(delegate->isInForegroundMode());
        QCOMPARE(FakeProgram::pageOf(window), MenuItem::wallpapers);
        QVERIFY(program.monitoring());
        QVERIFY(program.windowsMade().isEmpty());
    }

    void closeAndReopenInQuickSuccessionStaysInForeground()
    {
        FakeProgram program;
        QWidget* window = program.addMainWindow(true);
        auto delegate = program.makeDelegate();
        delegate->applicationDidFinishLaunching();
        program.scheduler.runPending();

        window->close();
        program.scheduler.advance(50ms);
        delegate->openMainWindow();
        program.scheduler.advance(1s);
        QVERIFY(window->isVisible());
        QVERIFY(delegate->isInForegroundMode());
        QVERIFY(!program.policy.requests.contains(Mode::accessory));

        // And the other way round: reopened, then closed again before the old switch was due.
        window->close();
        program.scheduler.advance(50ms);
        delegate->openMainWindow();
        window->close();
        program.scheduler.advance(1s);
        QVERIFY(!delegate->isInForegroundMode());
        QCOMPARE(program.policy.requests.count(Mode::accessory), 1);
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
        delegate->applicationDidFinishLaunching();
        program.scheduler.runPending();
        QVERIFY(!window->close());
        program.scheduler.advance(1s);
        QVERIFY(delegate->isInForegroundMode());
        QVERIFY(program.terminations.isEmpty());
    }

    void closingWithoutTrayQuits()
    {
        FakeProgram program;
        program.tray.available = false;
        QWidget* window = program.addMainWindow(true);
        auto delegate = program.makeDelegate();
        delegate->applicationDidFinishLaunching();
        program.scheduler.runPending();
        window->close();
        program.scheduler.advance(100ms);
        QCOMPARE(program.terminations.size(), 1);
        QVERIFY(!program.policy.requests.contains(Mode::accessory));
    }

    // The standard quit keys end the program from the main window, as from the tray menu.
    void quitShortcutInTheWindowQuits()
    {
        FakeProgram program;
        MainWindow* window = program.addPagedMainWindow(true);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keySequence(window, MainWindow::quitShortcuts().constFirst());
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
        delegate->applicationDidFinishLaunching();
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
            delegate->applicationDidFinishLaunching();
            program.scheduler.runPending();
            menuAction(delegate->statusBarMenu(), action)->trigger();
            QCOMPARE(FakeProgram::pageOf(window), page);
            QVERIFY(window->isVisible());
            QVERIFY(!window->isMinimized());
            QVERIFY(delegate->isInForegroundMode());
        }
        {
            // Without a window one is made on the page.
            FakeProgram program;
            auto delegate = program.makeDelegate();
            delegate->applicationDidFinishLaunching();
            program.scheduler.advance(1s);
            delete program.scene.mainWindow();
            QVERIFY(program.windowsMade().isEmpty());
            menuAction(delegate->statusBarMenu(), action)->trigger();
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
        delegate->applicationDidFinishLaunching();
        program.scheduler.advance(1s);
        const QList<MenuItem> windowsBefore = program.windowsMade();
        QVERIFY(!delegate->donationWindow());

        delegate->showStatusBarDonate();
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
        delegate->showStatusBarDonate();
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
        delegate->applicationDidFinishLaunching();
        program.scheduler.advance(1s);
        LocalizationManager& l = program.app().localization();
        delegate->showStatusBarDonate();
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
        delegate->showStatusBarDonate();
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
        delegate->showStatusBarDonate();
        QVERIFY(delegate->donationWindow());
        QVERIFY(delegate->donationWindow()->findChild<QWidget*>(QStringLiteral("registryContent")));
        QCOMPARE(made, QStringList{L(QStringLiteral("donate_us"))});
    }

    void centredOrigin_data()
    {
        QTest::addColumn<QRect>("visible");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("fits") << QRect(0, 0, 1920, 1080) << QSize(1280, 854) << QPoint(320, 113);
        QTest::newRow("below a top panel") << QRect(0, 32, 1920, 1048) << QSize(1280, 854) << QPoint(320, 129);
        QTest::newRow("second screen") << QRect(1920, 0, 1280, 1024) << QSize(640, 480) << QPoint(2240, 272);
        QTest::newRow("too large: left and top edges win")
            << QRect(0, 32, 1024, 736) << QSize(1280, 854) << QPoint(0, 32);
        QTest::newRow("exactly the area") << QRect(10, 20, 800, 600) << QSize(800, 600) << QPoint(10, 20);
    }
    void centredOrigin()
    {
        QFETCH(QRect, visible);
        QFETCH(QSize, size);
        QFETCH(QPoint, expected);
        QCOMPARE(WindowPlacement::centredOrigin(visible, size), expected);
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
#include "tst_appdelegate.moc"
