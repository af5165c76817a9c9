#pragma once

#include "app/MenuItem.h"
#include "app/PageContext.h"
#include "platform/LaunchToken.h"
#include "platform/Scheduler.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QUrl>

#include <functional>
#include <optional>

namespace muralis {

class AppServices;
class MuralisApp;

// The application's side beside the main window: its part of the start, the tray
// icon with its menu, showing and centring the main window (or having its owner make
// one on a page), and the two modes: foreground while the main window is open,
// background (tray icon only) once it is closed. Closing the main window keeps
// the program running in the tray. Where the desktop has no tray, it quits, unless
// a video wallpaper runs: then the program stays without a window while the video
// does (a desktop notification says so once per run, with a button that quits),
// and another start of the program shows the window again.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    static constexpr Scheduler::Duration BackgroundSwitchDelay{100};
    // How long a program without a tray or a window waits, once its video wallpaper
    // stopped, before it ends: a video replaced by another stops on the way.
    static constexpr Scheduler::Duration WindowlessEndDelay{2000};

    // The services and the desktop's facilities come from `services`; the main window
    // is the one `app` owns (and makes when asked). Both must outlive the delegate.
    AppDelegate(QStringList arguments, AppServices& services, MuralisApp& app, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The delegate's part of the program's start, in this order: it follows the
    // interface language and the video wallpaper's state, makes the tray icon and its
    // menu, watches every window's closing and quit keys, asks for the main window on
    // the next turn (showMainWindowAtStart), and enters the foreground mode. The first
    // window comes forward with `launch`, this start's own launcher token.
    void start(const LaunchToken& launch = {});
    // Brings the main window forward, or has one made, unless the start was at login.
    void showMainWindowAtStart();

    // The main window: the application object's, made at once where there is none.
    bool isMainWindow(const QWidget* window) const;
    void openMainWindowWithTab(MenuItem page);
    QWidget* createMainWindow(MenuItem page);
    static void centerWindowManually(QWidget* window);

    // Closing: the main window was asked to close (it may yet stay open); the
    // program's last window closed.
    void onMainWindowClosed(QWidget* window);
    void onLastWindowClosed();

    // Modes
    void switchToForegroundMode();
    void switchToBackgroundMode();
    bool isInForegroundMode() const;

    // The tray icon and its menu
    void createTrayIcon();
    // The one menu of the program's life: made on the first call, then brought up
    // to date in place (titles, the video items, the tick), so a tray host that
    // shows it over D-Bus follows every change and its items keep their ids.
    void updateTrayMenu();
    void onTrayIconClicked();
    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }
    QMenu* trayMenu() const { return m_trayMenu; }
    void updateDesktopIconsItem();

    // Another start of the program asked for the main window, with its launcher's
    // token, which the window comes forward with.
    void openMainWindowForLaunch(const LaunchToken& token);

    // Menu actions
    void openMainWindow();
    void changeWallpaper(); // the program's random change
    void togglePlayPause();
    void toggleMute();
    void toggleDesktopIcons();
    void showAbout();
    void showDonate();
    void quitApplication();

    // The separate donation window: made on the first call with the page registry's
    // donation content (or the content set here), kept when closed, brought to the
    // front on every call.
    void setDonationWindowContent(std::function<QWidget*()> makeContent);
    void showDonationWindow();
    QWidget* donationWindow() const { return m_donationWindow; }

signals:
    // The program went to the tray: no window shows, non-essential work pauses.
    void appEnteredBackgroundMode();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool videoWallpapersRunning() const;

    void onLanguageChanged();
    void onVideoWallpaperStateChanged();
    void bringToFront(QWidget* window);
    bool canLiveInBackground() const;
    // No tray: the window closed with a video wallpaper running.
    void stayWithoutWindow();
    void endWindowlessWhenVideoStopped();
    void buildTrayMenu();
    // An item titled by `titleKey` in each language (none: titled by the video's state).
    QAction* addMenuAction(const QString& titleKey, const QString& name, void (AppDelegate::*action)());
    void retitle(QAction* item, const QString& title);

    QStringList m_arguments;
    AppServices& m_services;
    MuralisApp& m_app;

    QPointer<QSystemTrayIcon> m_trayIcon;
    QPointer<QMenu> m_trayMenu;
    QPointer<QAction> m_desktopIconsAction;
    // The separator that leads the desktop-icons item, shown with it.
    QPointer<QAction> m_desktopIconsSeparator;
    // The video items and the separator before them: in the menu only while a video
    // wallpaper runs, kept aside otherwise.
    QPointer<QAction> m_videoSeparator;
    QPointer<QAction> m_playPauseAction;
    QPointer<QAction> m_muteAction;
    TaskHandle m_pendingBackgroundSwitch;
    TaskHandle m_pendingWindowlessEnd;
    LaunchToken m_launchToken;   // for the next window brought forward, once
    bool m_windowless = false;   // running on with neither a tray nor a window
    bool m_inBackground = false; // announced as in the tray, since the last foreground switch
    bool m_toldWindowless = false;
    // What the content of the windows the delegate opens beside the main window is
    // given: the services, the main window's pages, and the window it sits in.
    class WindowContext final : public PageContext {
    public:
        WindowContext(AppDelegate& delegate, PageServices services)
            : m_delegate(delegate)
            , m_services(std::move(services))
        {}
        const PageServices& services() override { return m_services; }
        void showPage(MenuItem item) override { m_delegate.openMainWindowWithTab(item); }
        void presentSheet(QWidget* sheet) override;
        QWidget* window() override { return m_delegate.m_donationWindow; }

    private:
        AppDelegate& m_delegate;
        PageServices m_services;
    };

    std::function<QWidget*()> m_makeDonationContent;
    QPointer<QWidget> m_donationWindow;
    WindowContext m_windowContext;
    bool m_watchingWindows = false;
};

} // namespace muralis
