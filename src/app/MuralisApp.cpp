#include "app/MuralisApp.h"

#include "app/AppServices.h"
#include "app/MainWindow.h"
#include "app/display/DisplaySelectionPopover.h"
#include "catalog/CatalogueConnectionCheck.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "core/SettingsManager.h"
#include "engine/VideoWallpaperManager.h"
#include "engine/WallpaperManager.h"
#include "engine/WallpaperWindow.h"
#include "platform/Scheduler.h"
#include "platform/SystemNotifier.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QDebug>
#include <QFileInfo>

#include <algorithm>
#include <chrono>

namespace muralis {

MuralisApp::MuralisApp(QStringList arguments, AppServices& services, const PageRegistry& pages, QObject* parent)
    : QObject(parent)
    , m_arguments(std::move(arguments))
    , m_services(services)
    , m_pages(pages)
{
    connect(&m_services.videoWallpapers(), &VideoWallpaperManager::playingFileRanOut, this,
            &MuralisApp::tellVideoFileRanOut);
    connect(&m_services.videoWallpapers(), &VideoWallpaperManager::playingDisplayWentAway, this,
            &MuralisApp::tellVideoDisplayWentAway);
    // A failure the services report while the window is on screen is told in it.
    m_services.followMainWindow([this] { return hasVisibleMainWindow(); });
}

MuralisApp::~MuralisApp()
{
    m_services.followMainWindow({});
    delete m_mainWindow;
}

MainWindow* MuralisApp::mainWindow() const
{
    return m_mainWindow;
}

bool MuralisApp::isMainWindow(const QWidget* window) const
{
    return window && window == m_mainWindow;
}

bool MuralisApp::hasVisibleMainWindow() const
{
    return m_mainWindow && m_mainWindow->isVisible() && !m_mainWindow->isMinimized();
}

PageServices MuralisApp::pageServices()
{
    return PageServices(m_services, [this]() -> DisplaySelectionPopover& { return displaySelection(); });
}

DisplaySelectionPopover& MuralisApp::displaySelection()
{
    if (!m_displaySelection)
        m_displaySelection = std::make_unique<DisplaySelectionPopover>(m_services.displays(), m_services.wallpapers(),
                                                                       m_services.notices());
    return *m_displaySelection;
}

MainWindow* MuralisApp::makeMainWindow(MenuItem page, bool showLaunchScreen)
{
    delete m_mainWindow;
    m_mainWindow = new MainWindow(m_services, pageServices(), m_pages, showLaunchScreen, page);
    return m_mainWindow;
}

MainWindow* MuralisApp::createMainWindow()
{
    if (!m_mainWindow) {
        makeMainWindow(MenuItem::wallpapers, true);
        m_mainWindow->centerOnScreen();
    }
    onMainWindowMade();
    return m_mainWindow;
}

void MuralisApp::onMainWindowMade()
{
    showOrHideWindowsAtStart();
    m_services.settings().saveSettings();
    m_services.scheduler().runOnMain(this, [this] { startBackgroundServices(); });
}

bool MuralisApp::startsHidden() const
{
    return launchedAtLogin() && m_services.settings().launchAtLogin();
}

void MuralisApp::showOrHideWindowsAtStart()
{
    const bool hide = startsHidden();
    m_services.scheduler().runLater(std::chrono::milliseconds(VisibilityDelayMs), this, [this, hide] {
        if (hide)
            hideAllWindows();
        else
            showAllWindows();
    });
}

void MuralisApp::hideAllWindows()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // A window the window manager never handles is none of the program's windows:
        // the tray icon's own, which an XEmbed tray holds, among them.
        if (widget->windowFlags().testFlag(Qt::BypassWindowManagerHint))
            continue;
        if (widget->isVisible() && (widget->windowType() == Qt::Window || widget->windowType() == Qt::Dialog))
            widget->hide();
    }
}

void MuralisApp::showAllWindows()
{
    // The windows of the scene are the main window; other windows the user closed stay
    // closed. It stays where it was placed when it was made.
    MainWindow* window = m_mainWindow;
    if (!window)
        return;
    if (!window->isVisible() || window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
}

void MuralisApp::startBackgroundServices()
{
    // Services are made and touch screens on the main thread only, so this runs there.
    m_services.videoWallpapers().observeScreenConfiguration();
    // The check writes its own opening line and its outcome to the log; it spends
    // one request, once per run of the program, on the key the catalogue uses.
    if (!std::exchange(m_connectionCheckScheduled, true))
        CatalogueConnectionCheck::scheduleRun(m_services.scheduler(), this, m_services.config(),
                                              m_services.catalogue());
}

} // namespace muralis

namespace muralis {

void MuralisApp::restoreVideoWallpaper()
{
    if (std::exchange(m_videoWallpaperRestored, true))
        return;
    m_services.wallpapers().restoreVideoWallpaper([this](const QString& filePath, WallpaperManager::LostVideo why) {
        const auto key = [why] {
            switch (why) {
            case WallpaperManager::LostVideo::gone:
                return QStringLiteral("video_wallpaper_file_gone");
            case WallpaperManager::LostVideo::notFile:
                return QStringLiteral("video_wallpaper_not_file");
            case WallpaperManager::LostVideo::cutShort:
                return QStringLiteral("video_wallpaper_cut_short");
            case WallpaperManager::LostVideo::notMedia:
                break;
            }
            return QStringLiteral("video_wallpaper_not_media");
        };
        tellAtStart(L(key()).replace(QStringLiteral("{name}"), isolatedValue(QFileInfo(filePath).fileName())));
    });
}

void MuralisApp::tellPreferencesKeptAside()
{
    if (std::exchange(m_preferencesToldKeptAside, true))
        return;
    const std::optional<QString> aside = m_services.defaults().keptAsideAtStart();
    if (!aside)
        return;
    tellAtStart(L(QStringLiteral("preferences_kept_aside"))
                    .replace(QStringLiteral("{file}"), isolatedValue(QFileInfo(*aside).fileName())));
}

void MuralisApp::tellAtStart(const QString& text)
{
    if (startsHidden())
        m_services.notifier().post(L(QStringLiteral("app_name")), text);
    else
        m_services.notices().showError(text);
}

} // namespace muralis

namespace muralis {

void MuralisApp::tellVideoFileRanOut(const QString& filePath)
{
    tellVideoStopped(L(QStringLiteral("video_wallpaper_file_ran_out"))
                         .replace(QStringLiteral("{name}"), isolatedValue(QFileInfo(filePath).fileName())));
}

void MuralisApp::tellVideoDisplayWentAway(const QString& filePath, const QString& displayName)
{
    tellVideoStopped(L(QStringLiteral("video_wallpaper_display_gone"))
                         .replace(QStringLiteral("{name}"), isolatedValue(QFileInfo(filePath).fileName()))
                         .replace(QStringLiteral("{display}"), isolatedValue(displayName)));
}

void MuralisApp::tellVideoStopped(const QString& text)
{
    // In the window when it is open, else on the desktop: the video stopped out of sight.
    if (m_mainWindow && m_mainWindow->isVisible())
        m_services.notices().showError(text);
    else
        m_services.notifier().post(L(QStringLiteral("app_name")), text);
}

} // namespace muralis
