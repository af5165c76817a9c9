// The status item, its menu and the menu's actions.

#include "app/AppDelegate.h"

#include "app/AppServices.h"
#include "app/DonationWindow.h"
#include "app/PageRegistry.h"
#include "app/WindowPlacement.h"
#include "catalog/PexelsAPIService.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "core/SettingsManager.h"
#include "engine/DesktopIconManager.h"
#include "engine/VideoWallpaperManager.h"
#include "engine/WallpaperManager.h"
#include "platform/SystemNotifier.h"

#include <QAction>
#include <QCursor>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QSvgRenderer>
#include <QSystemTrayIcon>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

namespace muralis {

namespace {
constexpr auto kLogPrefix = "[AppDelegate]";

// The status item's picture: the application icon, else the plain icon, else the
// wallpaper symbol, each as PNG or SVG.
const QStringList kStatusIconNames = {QStringLiteral("AppIcon"), QStringLiteral("icon"),
                                      QStringLiteral("photo.on.rectangle.angled")};
constexpr int kIconPixelSizes[] = {16, 18, 22, 24, 32, 36, 48, 64};

QIcon statusIcon()
{
    for (const QString& name : kStatusIconNames) {
        const QString png = QStringLiteral(":/icons/%1.png").arg(name);
        if (QFile::exists(png))
            return QIcon(png);
        const QString svg = QStringLiteral(":/icons/%1.svg").arg(name);
        if (!QFile::exists(svg))
            continue;
        QSvgRenderer renderer(svg);
        if (!renderer.isValid())
            continue;
        QIcon icon;
        for (int size : kIconPixelSizes) {
            QPixmap pixmap(size, size);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            renderer.render(&painter, QRectF(0, 0, size, size));
            painter.end();
            icon.addPixmap(pixmap);
        }
        return icon;
    }
    return {};
}

QString localFolderOf(const QUrl& url)
{
    if (url.isEmpty())
        return {};
    return url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::PreferLocalFile);
}

bool hasText(const std::optional<QString>& message)
{
    return message && !message->trimmed().isEmpty();
}
} // namespace

const QStringList AppDelegate::acceptedLocalExtensions = {
    QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("tiff"),
    QStringLiteral("bmp"), QStringLiteral("gif"),  QStringLiteral("mp4"), QStringLiteral("mov"),
    QStringLiteral("avi"), QStringLiteral("mkv"),  QStringLiteral("webm"), QStringLiteral("m4v"),
};

// ---------------------------------------------------------------------------------------------
// Status item and menu

void AppDelegate::setupStatusBar()
{
    m_statusItem = new QSystemTrayIcon(this);
    m_statusItem->setIcon(statusIcon());
    m_statusItem->setToolTip(L(QStringLiteral("app_name")));
    connect(m_statusItem, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A right click opens the context menu by itself; a left click opens it here.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::MiddleClick)
            statusBarButtonClicked();
    });
    // The program outlives its windows; closing the main window decides what happens.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    connect(qApp, &QGuiApplication::lastWindowClosed, this, &AppDelegate::lastWindowClosed);
    setupStatusBarMenu();
    m_statusItem->show();
}

QAction* AppDelegate::addMenuAction(const QString& titleKey, const QString& name, void (AppDelegate::*action)())
{
    QAction* item = m_statusBarMenu->addAction(L(titleKey));
    item->setObjectName(name);
    connect(item, &QAction::triggered, this, action);
    return item;
}

void AppDelegate::setupStatusBarMenu()
{
    QPointer<QMenu> previous = m_statusBarMenu;
    m_statusBarMenu = new QMenu;
    m_statusBarMenu->setObjectName(QStringLiteral("statusBarMenu"));

    addMenuAction(QStringLiteral("open_main_window"), QStringLiteral("openMainWindow"), &AppDelegate::openMainWindow);
    m_statusBarMenu->addSeparator();
    addMenuAction(QStringLiteral("change_wallpaper"), QStringLiteral("changeWallpaper"), &AppDelegate::changeWallpaper);

    if (videoWallpapersRunning()) {
        const bool playing = m_services.videoWallpapers().isPlaying();
        const bool muted = m_services.videoWallpapers().isMuted();
        m_statusBarMenu->addSeparator();
        addMenuAction(playing ? QStringLiteral("pause_wallpaper") : QStringLiteral("resume_wallpaper"),
                      QStringLiteral("togglePlayPause"), &AppDelegate::togglePlayPause);
        addMenuAction(muted ? QStringLiteral("unmute_wallpaper") : QStringLiteral("mute_wallpaper"),
                      QStringLiteral("toggleMute"), &AppDelegate::toggleMute);
    }

    m_statusBarMenu->addSeparator();
    m_desktopIconsAction = addMenuAction(QStringLiteral("hide_desktop_icons"), QStringLiteral("toggleDesktopIcons"),
                                         &AppDelegate::toggleDesktopIcons);
    m_desktopIconsAction->setCheckable(true);
    m_desktopIconsAction->setChecked(m_services.desktopIcons().isDesktopIconsHidden());

    m_statusBarMenu->addSeparator();
    addMenuAction(QStringLiteral("about_us"), QStringLiteral("showAbout"), &AppDelegate::showAbout);
    addMenuAction(QStringLiteral("donate_us"), QStringLiteral("showDonate"), &AppDelegate::showDonate);
    addMenuAction(QStringLiteral("sponsor_us"), QStringLiteral("showStatusBarDonate"), &AppDelegate::showStatusBarDonate);
    m_statusBarMenu->addSeparator();
    QAction* quit = addMenuAction(QStringLiteral("quit_wallpaper"), QStringLiteral("quitApplication"),
                                  &AppDelegate::quitApplication);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    if (m_statusItem)
        m_statusItem->setContextMenu(m_statusBarMenu);
    // The old menu may be the one whose item is being handled right now.
    if (previous)
        previous->deleteLater();
}

void AppDelegate::statusBarButtonClicked()
{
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
    QPointer<AppDelegate> self(this);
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
    if (!m_donationWindow) {
        QWidget* content = m_makeDonationContent ? m_makeDonationContent()
                                                 : m_pages.makeDonationWindowContent(m_windowContext);
        m_donationWindow = new DonationWindow(content ? content : new QWidget, L(QStringLiteral("donate_us")));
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
    updateDesktopIconsMenuItemState();
}

void AppDelegate::quitApplication()
{
    qInfo().noquote() << kLogPrefix << "Quit from the status menu";
    m_services.terminate();
}

// ---------------------------------------------------------------------------------------------
// Random changes

bool AppDelegate::videoWallpapersRunning() const
{
    const VideoWallpaperManager& video = m_services.videoWallpapers();
    return !video.players().isEmpty() && !video.wallpaperWindows().isEmpty();
}

void AppDelegate::searchCatalogue(const QString& query, qint64 perPage, std::function<void()> finished)
{
    PexelsAPIService& catalogue = m_services.catalogue();
    auto connection = std::make_shared<QMetaObject::Connection>();
    auto done = std::make_shared<std::function<void()>>(std::move(finished));
    *connection = connect(&catalogue, &PexelsAPIService::searchFinished, this, [connection, done] {
        QObject::disconnect(*connection);
        if (*done)
            std::exchange(*done, nullptr)();
    });
    catalogue.searchWallpapers(query, WallpaperCategory::all, WallpaperOrientation::allOrientations,
                               WallpaperType::allTypes, 1, perPage);
    if (!catalogue.isLoading() && !catalogue.isWaitingForApiKey()) {
        QObject::disconnect(*connection);
        if (*done)
            std::exchange(*done, nullptr)();
    }
}

void AppDelegate::postSystemNotification(const QString& text)
{
    m_services.notifier().post(L(QStringLiteral("app_name")), text);
}

void AppDelegate::changeWallpaper()
{
    const WallpaperSourceSet chosen = m_services.settings().wallpaperSources();
    if (chosen.isEmpty()) {
        postSystemNotification(L(QStringLiteral("please_select_wallpaper_source")));
        return;
    }
    const WallpaperChangeMode mode = m_services.settings().wallpaperChangeMode();
    if (mode == WallpaperChangeMode::manual) {
        postSystemNotification(L(QStringLiteral("manual_mode_tip")));
        return;
    }
    // A fixed order, so that a drawn index always means the same source.
    QList<WallpaperSource> sources;
    for (WallpaperSource source : {WallpaperSource::online, WallpaperSource::local}) {
        if (chosen.contains(source))
            sources.append(source);
    }
    const WallpaperSource source = sources.at(m_services.randomIndex(int(sources.size())));
    if (source == WallpaperSource::local)
        setRandomLocalWallpaper();
    else
        changeToRandomOnlineWallpaper();
}

void AppDelegate::changeToRandomOnlineWallpaper()
{
    if (!m_services.catalogue().wallpapers().isEmpty()) {
        setRandomOnlineWallpaper();
        return;
    }
    postSystemNotification(L(QStringLiteral("loading_online_wallpapers")));
    // Draw once: when the search has ended (at once when it could not start), and
    // after onlineSearchWait at the latest; a search that ends later is not this one's.
    QPointer<AppDelegate> self(this);
    Scheduler& scheduler = m_services.scheduler();
    auto drawn = std::make_shared<bool>(false);
    auto draw = [self, drawn] {
        if (*drawn || !self)
            return;
        *drawn = true;
        self->setRandomOnlineWallpaper();
    };
    const TaskHandle deadline = scheduler.runLater(onlineSearchWait, this, draw);
    searchCatalogue(fallbackOnlineQuery, fallbackOnlinePerPage, [self, &scheduler, draw, deadline] {
        deadline.cancel();
        if (self)
            scheduler.runOnMain(self, draw);
    });
}

void AppDelegate::setRandomOnlineWallpaper()
{
    const QList<WallpaperItem> items = m_services.catalogue().wallpapers();
    if (items.isEmpty()) {
        m_services.notices().showError(L(QStringLiteral("cannot_get_online_wallpapers")));
        return;
    }
    const WallpaperItem item = items.at(m_services.randomIndex(int(items.size())));
    qInfo().noquote() << kLogPrefix << "Random online wallpaper:" << item.id;
    // The engine answers on the main thread in a later turn.
    QPointer<AppDelegate> self(this);
    m_services.wallpapers().setWallpaper(item, DisplayTarget::all(), [self](bool success, std::optional<QString> message) {
        if (self)
            self->randomWallpaperCompletion(success, message);
    });
}

void AppDelegate::setRandomLocalWallpaper()
{
    const QString folder = localFolderOf(m_services.settings().localWallpaperPath());
    // The folder may be large or on a slow disk: it is read off the main thread.
    m_services.scheduler().runInBackground(
        this, [folder] { return listLocalWallpapers(folder); },
        [this](LocalWallpaperListing listing) { setLocalWallpaperFrom(listing); });
}

AppDelegate::LocalWallpaperListing AppDelegate::listLocalWallpapers(const QString& folder)
{
    namespace fs = std::filesystem;
    LocalWallpaperListing listing;
    auto failed = [&listing](const std::error_code& error) {
        listing.failure = QString::fromLocal8Bit(error.message());
        return listing;
    };
    if (folder.isEmpty())
        return failed(std::make_error_code(std::errc::no_such_file_or_directory));
    std::error_code error;
    fs::directory_iterator entries(fs::path(QFile::encodeName(folder).toStdString()), error);
    if (error)
        return failed(error);
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        std::error_code typeError;
        // Regular files only (a link to one counts): no folders, devices or pipes.
        if (!entries->is_regular_file(typeError))
            continue;
        const QString path = QFile::decodeName(QByteArray::fromStdString(entries->path().string()));
        const QString extension = QFileInfo(path).suffix().toLower();
        if (acceptedLocalExtensions.contains(extension))
            listing.candidates.append(path);
    }
    if (error)
        return failed(error);
    listing.candidates.sort();
    return listing;
}

void AppDelegate::setLocalWallpaperFrom(const LocalWallpaperListing& listing)
{
    if (listing.failure) {
        m_services.notices().showError(L(QStringLiteral("cannot_read_local_wallpaper_directory"))
                                       + QStringLiteral(": ") + *listing.failure);
        return;
    }
    if (listing.candidates.isEmpty()) {
        m_services.notices().showError(L(QStringLiteral("no_supported_wallpapers_found")));
        return;
    }
    const QString chosen = listing.candidates.at(m_services.randomIndex(int(listing.candidates.size())));
    qInfo().noquote() << kLogPrefix << "Random local wallpaper:" << QFileInfo(chosen).fileName();
    QPointer<AppDelegate> self(this);
    m_services.wallpapers().setLocalFileAsWallpaper(chosen, [self](bool success, std::optional<QString> message) {
        if (self)
            self->localWallpaperCompletion(success, message);
    });
}

void AppDelegate::randomWallpaperCompletion(bool success, std::optional<QString> message)
{
    if (success) {
        m_services.notices().showSuccess(L(QStringLiteral("random_wallpaper_set_success")));
        return;
    }
    m_services.notices().showError(hasText(message) ? *message : L(QStringLiteral("set_failed")));
}

void AppDelegate::localWallpaperCompletion(bool success, std::optional<QString> message)
{
    if (success) {
        m_services.notices().showSuccess(L(QStringLiteral("local_wallpaper_set_success")));
        return;
    }
    m_services.notices().showError(hasText(message) ? *message : L(QStringLiteral("setting_failed")));
}

} // namespace muralis
