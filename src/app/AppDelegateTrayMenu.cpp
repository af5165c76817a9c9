// The tray icon, its menu and the menu's actions.

#include "app/AppDelegate.h"

#include "app/AppIcon.h"
#include "app/AppServices.h"
#include "app/DonationWindow.h"
#include "app/MainWindow.h"
#include "app/MuralisApp.h"
#include "app/PageRegistry.h"
#include "app/WindowPlacement.h"
#include "base/LogCategories.h"
#include "core/LocalizationManager.h"
#include "engine/DesktopIconManager.h"
#include "engine/RandomWallpaperChange.h"
#include "engine/VideoWallpaperManager.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QSystemTrayIcon>

namespace muralis {

// ---------------------------------------------------------------------------------------------
// The tray icon and its menu

void AppDelegate::createTrayIcon()
{
    m_trayIcon = new QSystemTrayIcon(this);
    m_trayIcon->setIcon(appIcon());
    m_trayIcon->setToolTip(L(QStringLiteral("app_name")));
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A right click opens the context menu by itself; a left click opens it here
        // (see onTrayIconClicked).
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::MiddleClick)
            onTrayIconClicked();
    });
    // The program outlives its windows; closing the main window decides what happens.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    connect(qApp, &QGuiApplication::lastWindowClosed, this, &AppDelegate::onLastWindowClosed);
    updateTrayMenu();
    m_trayIcon->show();
}

namespace {
// The key of an item's title, kept on the item for a later language.
constexpr auto kTitleKeyProperty = "titleKey";
} // namespace

QAction* AppDelegate::addMenuAction(const QString& titleKey, const QString& name, void (AppDelegate::*action)())
{
    QAction* item = m_trayMenu->addAction(QString());
    item->setObjectName(name);
    item->setProperty(kTitleKeyProperty, titleKey);
    connect(item, &QAction::triggered, this, action);
    return item;
}

void AppDelegate::retitle(QAction* item, const QString& title)
{
    // Unchanged titles stay untouched: every change is sent on to a tray host.
    if (item && item->text() != title)
        item->setText(title);
}

void AppDelegate::buildTrayMenu()
{
    m_trayMenu = new QMenu;
    m_trayMenu->setObjectName(QStringLiteral("trayMenu"));

    addMenuAction(QStringLiteral("open_main_window"), QStringLiteral("openMainWindow"), &AppDelegate::openMainWindow);
    m_trayMenu->addSeparator();
    addMenuAction(QStringLiteral("change_wallpaper"), QStringLiteral("changeWallpaper"), &AppDelegate::changeWallpaper);
    m_videoSeparator = m_trayMenu->addSeparator();
    // Titled by the video's state.
    m_playPauseAction = addMenuAction({}, QStringLiteral("togglePlayPause"), &AppDelegate::togglePlayPause);
    m_muteAction = addMenuAction({}, QStringLiteral("toggleMute"), &AppDelegate::toggleMute);
    m_desktopIconsSeparator = m_trayMenu->addSeparator();
    m_desktopIconsAction = addMenuAction(QStringLiteral("hide_desktop_icons"), QStringLiteral("toggleDesktopIcons"),
                                         &AppDelegate::toggleDesktopIcons);
    m_desktopIconsAction->setCheckable(true);
    // The tick follows the switch, also when the desktop turns a change down later;
    // the item is there only where the desktop has icons to hide.
    DesktopIconManager& icons = m_services.desktopIcons();
    connect(&icons, &DesktopIconManager::isDesktopIconsHiddenChanged, m_desktopIconsAction,
            [this] { updateDesktopIconsItem(); });
    connect(&icons, &DesktopIconManager::availabilityChanged, m_desktopIconsAction,
            [this] { updateDesktopIconsItem(); });
    icons.checkAvailability();
    m_trayMenu->addSeparator();
    addMenuAction(QStringLiteral("about_us"), QStringLiteral("showAbout"), &AppDelegate::showAbout);
    // One way to give: the main window's donation page.
    addMenuAction(QStringLiteral("donate_us"), QStringLiteral("showDonate"), &AppDelegate::showDonate);
    m_trayMenu->addSeparator();
    QAction* quit = addMenuAction(QStringLiteral("quit_wallpaper"), QStringLiteral("quitApplication"),
                                  &AppDelegate::quitApplication);
    quit->setShortcuts(MainWindow::quitShortcuts());
}

void AppDelegate::updateTrayMenu()
{
    if (!m_trayMenu)
        buildTrayMenu();

    for (QAction* item : m_trayMenu->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QString key = item->property(kTitleKeyProperty).toString();
        if (!key.isEmpty())
            retitle(item, L(key));
    }

    // Pause and mute are there only while a video wallpaper runs: taken out of the
    // menu and put back in place, so that the menu's layout says so.
    const bool running = videoWallpapersRunning();
    if (running) {
        const VideoWallpaperManager& video = m_services.videoWallpapers();
        retitle(m_playPauseAction,
                video.isPlaying() ? L(QStringLiteral("pause_wallpaper")) : L(QStringLiteral("resume_wallpaper")));
        retitle(m_muteAction,
                video.isMuted() ? L(QStringLiteral("unmute_wallpaper")) : L(QStringLiteral("mute_wallpaper")));
    }
    const bool shown = m_trayMenu->actions().contains(m_playPauseAction.data());
    if (running && !shown) {
        // Before the separator that leads the desktop-icons item.
        const QList<QAction*> items = m_trayMenu->actions();
        QAction* before = items.at(items.indexOf(m_desktopIconsAction.data()) - 1);
        m_trayMenu->insertActions(before, {m_videoSeparator, m_playPauseAction, m_muteAction});
    } else if (!running && shown) {
        for (QAction* item : {m_videoSeparator.data(), m_playPauseAction.data(), m_muteAction.data()})
            m_trayMenu->removeAction(item);
    }
    updateDesktopIconsItem();

    if (m_trayIcon && m_trayIcon->contextMenu() != m_trayMenu)
        m_trayIcon->setContextMenu(m_trayMenu);
}

void AppDelegate::onTrayIconClicked()
{
    // On Wayland a program cannot place a menu at the pointer by itself: without a
    // window of the program to hang from, the menu would open as a window of its
    // own (screen-filling in a tiling compositor). The tray shows the same menu on a
    // right click; a left click opens the main window.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        openMainWindow();
        return;
    }
    if (m_trayMenu)
        m_trayMenu->popup(QCursor::pos());
}

void AppDelegate::updateDesktopIconsItem()
{
    if (!m_desktopIconsAction)
        return;
    const DesktopIconManager& icons = m_services.desktopIcons();
    m_desktopIconsAction->setChecked(icons.isDesktopIconsHidden());
    m_desktopIconsAction->setVisible(icons.isAvailable());
    if (m_desktopIconsSeparator)
        m_desktopIconsSeparator->setVisible(icons.isAvailable());
}

void AppDelegate::onLanguageChanged()
{
    QPointer<AppDelegate> self(this);
    m_services.scheduler().runOnMain(this, [self] {
        if (!self)
            return;
        self->updateTrayMenu();
        if (self->m_trayIcon)
            self->m_trayIcon->setToolTip(L(QStringLiteral("app_name")));
    });
}

void AppDelegate::onVideoWallpaperStateChanged()
{
    endWindowlessWhenVideoStopped();
    QPointer<AppDelegate> self(this);
    m_services.scheduler().runOnMain(this, [self] {
        if (self)
            self->updateTrayMenu();
    });
}

// ---------------------------------------------------------------------------------------------
// Menu actions

void AppDelegate::openMainWindowForLaunch(const LaunchToken& token)
{
    m_launchToken = token;
    openMainWindow();
}

void AppDelegate::openMainWindow()
{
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

void AppDelegate::showDonationWindow()
{
    if (!m_donationWindow) {
        // Made anew in each language, as the pages are.
        auto makeContent = [this]() -> QWidget* {
            return m_makeDonationContent ? m_makeDonationContent()
                                         : m_app.pages().makeDonationWindowContent(m_windowContext);
        };
        m_donationWindow = new DonationWindow(makeContent, m_services.localization());
        WindowPlacement::centre(*m_donationWindow);
    }
    m_donationWindow->show();
    m_donationWindow->raise();
    m_donationWindow->activateWindow();
}

void AppDelegate::WindowContext::presentSheet(QWidget* sheet)
{
    if (QWidget* host = window()) {
        sheet->setParent(host, Qt::Dialog);
        sheet->setWindowModality(Qt::WindowModal);
    }
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->show();
    sheet->raise();
    sheet->activateWindow();
}

void AppDelegate::togglePlayPause()
{
    VideoWallpaperManager& video = m_services.videoWallpapers();
    if (video.isPlaying())
        video.pauseVideoWallpaper();
    else
        video.resumeVideoWallpaper();
    updateTrayMenu();
}

void AppDelegate::toggleMute()
{
    VideoWallpaperManager& video = m_services.videoWallpapers();
    if (video.isMuted())
        video.unmuteVideoWallpaper();
    else
        video.muteVideoWallpaper();
    updateTrayMenu();
}

void AppDelegate::toggleDesktopIcons()
{
    m_services.desktopIcons().toggleDesktopIcons();
    updateDesktopIconsItem();
}

void AppDelegate::quitApplication()
{
    qCInfo(lcApp).noquote() << "Quit from the status menu";
    m_services.terminate();
}

bool AppDelegate::videoWallpapersRunning() const
{
    const VideoWallpaperManager& video = m_services.videoWallpapers();
    return !video.players().isEmpty() && !video.wallpaperWindows().isEmpty();
}

void AppDelegate::changeWallpaper()
{
    m_services.randomWallpaperChange().changeWallpaper();
}

} // namespace muralis
