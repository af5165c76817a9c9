#include "app/AppDelegate.h"

#include "app/AppServices.h"
#include "app/MainWindow.h"
#include "app/MuralisApp.h"
#include "app/WindowPlacement.h"
#include "base/LogCategories.h"
#include "core/LocalizationManager.h"
#include "engine/VideoWallpaperManager.h"
#include "platform/LoginItems.h"
#include "platform/SystemNotifier.h"
#include "platform/SystemTray.h"
#include "platform/WindowActivation.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

namespace muralis {

namespace {
QString rectText(const QRect& rect)
{
    return QStringLiteral("(%1, %2, %3 x %4)")
        .arg(QString::number(rect.x()), QString::number(rect.y()), QString::number(rect.width()),
             QString::number(rect.height()));
}
} // namespace

AppDelegate::AppDelegate(QStringList arguments, AppServices& services, MuralisApp& app, QObject* parent)
    : QObject(parent)
    , m_arguments(std::move(arguments))
    , m_services(services)
    , m_app(app)
    , m_windowContext(*this, app.pageServices())
{}

AppDelegate::~AppDelegate()
{
    if (m_watchingWindows && qApp)
        qApp->removeEventFilter(this);
    delete m_trayMenu;
    delete m_donationWindow;
}

// ---------------------------------------------------------------------------------------------
// Start

void AppDelegate::start(const LaunchToken& launch)
{
    // The first window comes forward with this start's own token.
    m_launchToken = launch;
    connect(&m_services.localization(), &LocalizationManager::currentLanguageChanged, this,
            &AppDelegate::onLanguageChanged);
    connect(&m_services.videoWallpapers(), &VideoWallpaperManager::stateChanged, this,
            &AppDelegate::onVideoWallpaperStateChanged);

    createTrayIcon();

    // Every window's closing is seen here; only the main window's counts.
    qApp->installEventFilter(this);
    m_watchingWindows = true;

    m_services.scheduler().runOnMain(this, [this] { showMainWindowAtStart(); });
    switchToForegroundMode();
}

void AppDelegate::showMainWindowAtStart()
{
    if (m_arguments.contains(LoginItems::LaunchedAtLoginArgument)) {
        qCInfo(lcApp).noquote() << "Launched at login: the main window stays hidden";
        m_launchToken = {}; // out of date by the time the window is asked for
        return;
    }
    // The window was placed when it was made.
    if (QWidget* window = m_app.mainWindow()) {
        bringToFront(window);
        return;
    }
    openMainWindowWithTab(MenuItem::wallpapers);
    switchToForegroundMode();
}

// ---------------------------------------------------------------------------------------------
// The main window

bool AppDelegate::isMainWindow(const QWidget* window) const
{
    return m_app.isMainWindow(window);
}

void AppDelegate::bringToFront(QWidget* window)
{
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
    // Also from another workspace, which Qt's own activation leaves it on.
    m_services.windowActivation().bringToUser(window->windowHandle(), std::exchange(m_launchToken, {}));
}

void AppDelegate::openMainWindowWithTab(MenuItem page)
{
    switchToForegroundMode();
    if (MainWindow* window = m_app.mainWindow()) {
        window->showPage(page);
        // Shown again where the screen's middle is, as it was when it was made.
        centerWindowManually(window);
        bringToFront(window);
        return;
    }
    createMainWindow(page);
}

QWidget* AppDelegate::createMainWindow(MenuItem page)
{
    MainWindow* window = m_app.makeMainWindow(page, false);
    // Closing only hides it, so it can be shown again from the status menu.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->resize(window->size().expandedTo(window->minimumSize()));
    centerWindowManually(window);
    bringToFront(window);
    return window;
}

void AppDelegate::centerWindowManually(QWidget* window)
{
    if (!window)
        return;
    if (const std::optional<QRect> visible = WindowPlacement::centre(*window))
        qCDebug(lcApp).noquote() << "Centred the window: visible frame" << rectText(*visible) << "final frame"
                                 << rectText(QRect(window->pos(), window->frameGeometry().size()));
}

// ---------------------------------------------------------------------------------------------
// Closing

bool AppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    // The quit keys in every window of the program (previews, the display choice,
    // dialogs), not only the main window's: a key press reaches the window it is
    // pressed in only when no shortcut of that window took it.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && MainWindow::quitShortcuts().contains(QKeySequence(static_cast<QKeyEvent*>(event)->keyCombination()))) {
        qCInfo(lcApp).noquote() << "Quit from the keyboard";
        m_services.terminate();
        return true;
    }
    if (event->type() == QEvent::Close && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && isMainWindow(widget))
            onMainWindowClosed(widget);
    }
    return QObject::eventFilter(watched, event);
}

bool AppDelegate::canLiveInBackground() const
{
    return m_trayIcon && m_services.tray().isAvailable();
}

void AppDelegate::onMainWindowClosed(QWidget* window)
{
    // The close may still be refused, and the window may be opened again at once:
    // what happens is decided a moment later, on the state then.
    m_pendingBackgroundSwitch.cancel();
    QPointer<QWidget> closed(window);
    m_pendingBackgroundSwitch = m_services.scheduler().runLater(BackgroundSwitchDelay, this, [this, closed] {
        if (closed && closed->isVisible())
            return;
        if (!canLiveInBackground()) {
            if (videoWallpapersRunning()) {
                stayWithoutWindow();
                return;
            }
            // Nothing would be left to bring the program back: end it.
            qCInfo(lcApp).noquote() << "Main window closed and no system tray: quitting";
            m_services.terminate();
            return;
        }
        switchToBackgroundMode();
    });
}

void AppDelegate::stayWithoutWindow()
{
    qCInfo(lcApp).noquote() << "Main window closed and no system tray: the video wallpaper keeps the program running";
    switchToBackgroundMode();
    m_windowless = true;
    if (std::exchange(m_toldWindowless, true))
        return;
    // The desktop keeps the message after this object ends: its actions check first.
    // Choosing the message opens the window, which holds Quit: GNOME's message list
    // shows no buttons once the banner is gone.
    const QPointer<AppDelegate> self(this);
    m_services.notifier().post(L(QStringLiteral("app_name")), L(QStringLiteral("video_keeps_playing_without_window")),
                               {L(QStringLiteral("quit_wallpaper")),
                                [self] {
                                    if (!self)
                                        return;
                                    qCInfo(lcApp).noquote() << "Quit from the desktop notification";
                                    self->m_services.terminate();
                                },
                                [self] {
                                    if (!self)
                                        return;
                                    qCInfo(lcApp).noquote() << "The desktop notification asked for the main window";
                                    self->openMainWindow();
                                }});
}

void AppDelegate::endWindowlessWhenVideoStopped()
{
    m_pendingWindowlessEnd.cancel();
    if (!m_windowless || videoWallpapersRunning())
        return;
    m_pendingWindowlessEnd = m_services.scheduler().runLater(WindowlessEndDelay, this, [this] {
        if (!m_windowless || videoWallpapersRunning() || canLiveInBackground())
            return;
        qCInfo(lcApp).noquote() << "The video wallpaper stopped with no window and no system tray: quitting";
        m_services.terminate();
    });
}

void AppDelegate::onLastWindowClosed()
{
    if (canLiveInBackground())
        switchToBackgroundMode();
}

// ---------------------------------------------------------------------------------------------
// Modes

void AppDelegate::switchToForegroundMode()
{
    // A background switch still waiting from an earlier close is out of date now.
    m_pendingBackgroundSwitch.cancel();
    m_windowless = false;
    m_pendingWindowlessEnd.cancel();
    if (std::exchange(m_inBackground, false))
        qCInfo(lcApp).noquote() << "Foreground: the main window may be shown";
}

// The window monitor is not the mode's: it runs while a video wallpaper plays and
// intelligent control is on, with the window open or closed, so that covered displays
// stay paused while the program lives in the tray.
void AppDelegate::switchToBackgroundMode()
{
    // A close reaches here twice (the close itself, and the last window closed): what
    // the tray lets go of goes once.
    if (std::exchange(m_inBackground, true))
        return;
    qCInfo(lcApp).noquote() << "Background: the program lives in the status area";
    emit appEnteredBackgroundMode();
}

bool AppDelegate::isInForegroundMode() const
{
    return !m_inBackground;
}

} // namespace muralis
