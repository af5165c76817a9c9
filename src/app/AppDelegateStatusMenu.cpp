// The status item, its menu and the menu's actions.

#include "app/AppDelegate.h"

#include "app/AppIcon.h"
#include "app/AppServices.h"
#include "app/DonationWindow.h"
#include "app/MainWindow.h"
#include "app/PageRegistry.h"
#include "app/WindowPlacement.h"
#include "core/LocalizationManager.h"
#include "engine/DesktopIconManager.h"
#include "engine/RandomWallpaperChange.h"
#include "engine/VideoWallpaperManager.h"

#include <QAction>
#include <QCursor>
#include <QDebug>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QSystemTrayIcon>

namespace muralis {

namespace {
// Put before the quit message so it can be told apart in the log.
constexpr auto kLogPrefix = "[AppDelegate]";
} // namespace

// ---------------------------------------------------------------------------------------------
// Status item and menu

void AppDelegate::setupStatusBar()
{
    // Parented to the delegate, so the icon is destroyed with it.
    m_statusItem = new QSystemTrayIcon(this);
    m_statusItem->setIcon(appIcon());
    m_statusItem->setToolTip(L(QStringLiteral("app_name")));
    connect(m_statusItem, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A right click opens the context menu by itself; a left click opens it here
        // (see statusBarButtonClicked).
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::MiddleClick)
            statusBarButtonClicked();
    });
    // The program outlives its windows; closing the main window decides what happens.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    connect(qApp, &QGuiApplication::lastWindowClosed, this, &AppDelegate::lastWindowClosed);
    // The menu is built before the icon shows, so a shown icon already has its context menu.
    setupStatusBarMenu();
    m_statusItem->show();
}

// The title is translated once here; a later language change rebuilds the whole menu rather than
// retitling items. The object name lets an item be found by name.
QAction* AppDelegate::addMenuAction(const QString& titleKey, const QString& name, void (AppDelegate::*action)())
{
    QAction* item = m_statusBarMenu->addAction(L(titleKey));
    item->setObjectName(name);
    connect(item, &QAction::triggered, this, action);
    return item;
}

// Builds a complete new menu on every call and swaps it onto the icon, so every title and the
// video items reflect the state at this moment; the toggles below call it again for that reason.
void AppDelegate::setupStatusBarMenu()
{
    QPointer<QMenu> previous = m_statusBarMenu;
    // Made without a parent: each menu lives until the next rebuild hands it to deleteLater.
    m_statusBarMenu = new QMenu;
    m_statusBarMenu->setObjectName(QStringLiteral("statusBarMenu"));

    addMenuAction(QStringLiteral("open_main_window"), QStringLiteral("openMainWindow"), &AppDelegate::openMainWindow);
    m_statusBarMenu->addSeparator();
    addMenuAction(QStringLiteral("change_wallpaper"), QStringLiteral("changeWallpaper"), &AppDelegate::changeWallpaper);

    // Example: a player exists but no wallpaper window is open, so the pause and mute items are
    // left out.
    if (videoWallpapersRunning()) {
        const bool playing = m_services.videoWallpapers().isPlaying();
        const bool muted = m_services.videoWallpapers().isMuted();
        m_statusBarMenu->addSeparator();
        // The title names the step to take: while playing it reads as pause, otherwise as resume.
        addMenuAction(playing ? QStringLiteral("pause_wallpaper") : QStringLiteral("resume_wallpaper"),
                      QStringLiteral("togglePlayPause"), &AppDelegate::togglePlayPause);
        addMenuAction(muted ? QStringLiteral("unmute_wallpaper") : QStringLiteral("mute_wallpaper"),
                      QStringLiteral("toggleMute"), &AppDelegate::toggleMute);
    }

    m_statusBarMenu->addSeparator();
    m_desktopIconsAction = addMenuAction(QStringLiteral("hide_desktop_icons"), QStringLiteral("toggleDesktopIcons"),
                                         &AppDelegate::toggleDesktopIcons);
    m_desktopIconsAction->setCheckable(true);
    // The first tick comes from the current state; the signal below keeps it in step. Because the
    // action is the connection's context, each old menu's connection ends when that menu is
    // deleted.
    m_desktopIconsAction->setChecked(m_services.desktopIcons().isDesktopIconsHidden());
    // The tick follows the switch, also when the desktop turns a change down later.
    connect(&m_services.desktopIcons(), &DesktopIconManager::isDesktopIconsHiddenChanged, m_desktopIconsAction,
            [this] { updateDesktopIconsMenuItemState(); });

    m_statusBarMenu->addSeparator();
    addMenuAction(QStringLiteral("about_us"), QStringLiteral("showAbout"), &AppDelegate::showAbout);
    addMenuAction(QStringLiteral("donate_us"), QStringLiteral("showDonate"), &AppDelegate::showDonate);
    // Opens the separate donation window, while donate_us opens the main window's donation page.
    addMenuAction(QStringLiteral("sponsor_us"), QStringLiteral("showStatusBarDonate"),
                  &AppDelegate::showStatusBarDonate);
    m_statusBarMenu->addSeparator();
    QAction* quit = addMenuAction(QStringLiteral("quit_wallpaper"), QStringLiteral("quitApplication"),
                                  &AppDelegate::quitApplication);
    // Same keys as the main window's quit.
    quit->setShortcuts(MainWindow::quitShortcuts());

    // Without a tray icon the menu is still built, just not attached.
    if (m_statusItem)
        m_statusItem->setContextMenu(m_statusBarMenu);
    // The old menu may be the one whose item is being handled right now.
    if (previous)
        previous->deleteLater();
}

// Reached on a left or middle click of the tray icon.
void AppDelegate::statusBarButtonClicked()
{
    // On Wayland a program cannot place a menu at the pointer by itself: without a
    // window of the program to hang from, the menu would open as a window of its
    // own (screen-filling in a tiling compositor). The tray shows the same menu on a
    // right click; a left click opens the main window.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        openMainWindow();
        return;
    }
    if (m_statusBarMenu)
        m_statusBarMenu->popup(QCursor::pos());
}

void AppDelegate::updateDesktopIconsMenuItemState()
{
    if (m_desktopIconsAction)
        m_desktopIconsAction->setChecked(m_services.desktopIcons().isDesktopIconsHidden());
}

void AppDelegate::languageDidChange()
{
    // The update is queued, and the guard lets it skip the work when the delegate is gone before
    // it runs.
    QPointer<AppDelegate> self(this);
    // Runs through the scheduler on the main thread, with the delegate as context.
    m_services.scheduler().runOnMain(this, [self] {
        if (!self)
            return;
        self->setupStatusBarMenu();
        if (self->m_statusItem)
            self->m_statusItem->setToolTip(L(QStringLiteral("app_name")));
    });
}

void AppDelegate::videoWallpaperStateDidChange()
{
    QPointer<AppDelegate> self(this);
    m_services.scheduler().runOnMain(this, [self] {
        if (self)
            self->setupStatusBarMenu();
    });
}

// ---------------------------------------------------------------------------------------------
// Menu actions

void AppDelegate::openMainWindow()
{
    // Only this entry also switches to foreground mode; the about and donate entries open a tab
    // without it.
    openMainWindowWithTab(MenuItem::wallpapers);
    switchToForegroundMode();
}

void AppDelegate::showAbout()
{
    openMainWindowWithTab(MenuItem::about);
}

void AppDelegate::showDonate()
{
    openMainWindowWithTab(MenuItem::donate);
}

void AppDelegate::setDonationWindowContent(std::function<QWidget*()> makeContent)
{
    m_makeDonationContent = std::move(makeContent);
}

void AppDelegate::showStatusBarDonate()
{
    // Made on the first call and kept; later calls only bring it forward.
    if (!m_donationWindow) {
        // Made anew in each language, as the pages are.
        auto makeContent = [this]() -> QWidget* {
            // Content set through setDonationWindowContent wins; otherwise the page registry makes
            // it for the window context.
            return m_makeDonationContent ? m_makeDonationContent() : m_pages.makeDonationWindowContent(m_windowContext);
        };
        m_donationWindow = new DonationWindow(makeContent, m_services.localization());
        // Centred only when made, so a later show keeps wherever the window was left.
        WindowPlacement::centre(*m_donationWindow);
    }
    m_donationWindow->show();
    m_donationWindow->raise();
    m_donationWindow->activateWindow();
}

void AppDelegate::WindowContext::presentSheet(QWidget* sheet)
{
    // With a donation window, the sheet becomes a dialog modal to it; without one it opens as a
    // window of its own.
    if (QWidget* host = window()) {
        sheet->setParent(host, Qt::Dialog);
        sheet->setWindowModality(Qt::WindowModal);
    }
    // The sheet deletes itself once closed.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->show();
    sheet->raise();
    sheet->activateWindow();
}

void AppDelegate::togglePlayPause()
{
    VideoWallpaperManager& video = m_services.videoWallpapers();
    // The toggle reads the current state, so two quick calls go pause, then resume.
    if (video.isPlaying())
        video.pauseVideoWallpaper();
    else
        video.resumeVideoWallpaper();
    // Rebuilt so the item's title names the next step.
    setupStatusBarMenu();
}

void AppDelegate::toggleMute()
{
    VideoWallpaperManager& video = m_services.videoWallpapers();
    if (video.isMuted())
        video.unmuteVideoWallpaper();
    else
        video.muteVideoWallpaper();
    setupStatusBarMenu();
}

void AppDelegate::toggleDesktopIcons()
{
    m_services.desktopIcons().toggleDesktopIcons();
    // Sets the tick at once rather than waiting for the manager's change signal.
    updateDesktopIconsMenuItemState();
}

void AppDelegate::quitApplication()
{
    qInfo().noquote() << kLogPrefix << "Quit from the status menu";
    // In production this service quits the application's event loop.
    m_services.terminate();
}

bool AppDelegate::videoWallpapersRunning() const
{
    const VideoWallpaperManager& video = m_services.videoWallpapers();
    // Same test as the production videoWallpapersRunning service: both lists must be non-empty.
    return !video.players().isEmpty() && !video.wallpaperWindows().isEmpty();
}

void AppDelegate::changeWallpaper()
{
    // The random change decides for itself which wallpaper comes next.
    m_services.randomWallpaperChange().changeWallpaper();
}

} // namespace muralis
