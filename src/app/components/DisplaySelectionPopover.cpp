/*
 * Runs the display-chooser window for a wallpaper. show builds the DisplaySelectionView once,
 * centred on the active window's screen, and presents it again for later items. The view calls
 * confirm or cancel, and both close the window first. confirm then sets the wallpaper from the
 * library's downloaded file when there is one, or through the engine's online path otherwise, and
 * turns the engine's answer into a notice. A finished request emits finished and posts
 * wallpaperSetCompleted carrying the item.
 */
#include "app/components/DisplaySelectionPopover.h"

#include "app/components/DisplaySelectionView.h"
#include "catalog/DataManager.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "core/NotificationNames.h"
#include "engine/DisplayManager.h"
#include "engine/WallpaperManager.h"
#include "platform/NotificationCenter.h"

#include <QApplication>
#include <QDebug>
#include <QScreen>

namespace muralis {

namespace {

void log(const QString& line)
{
    qInfo().noquote() << QStringLiteral("[DisplaySelectionPopover]") << line;
}

} // namespace

DisplaySelectionPopover::DisplaySelectionPopover(DisplayManager& displays, WallpaperManager& wallpapers,
                                                 DataManager& library, GlobalNotificationManager& notices,
                                                 NotificationCenter& center, QObject* parent)
    : QObject(parent)
    , m_displays(displays)
    , m_wallpapers(wallpapers)
    , m_library(library)
    , m_notices(notices)
    , m_center(center)
{}

DisplaySelectionPopover::~DisplaySelectionPopover()
{
    delete m_window.data();
}

void DisplaySelectionPopover::show()
{
    // Without a current wallpaper, show does nothing.
    if (!m_currentWallpaper)
        return;
    // Items are compared by id, so showing the same item again reports nothing.
    if (m_window && m_shownWallpaper && m_shownWallpaper->id != m_currentWallpaper->id) {
        // The window now asks about another item: the earlier caller is done.
        reportFinished(m_shownWallpaper);
    }
    if (!m_window) {
        m_window = new DisplaySelectionView(
            m_displays, [this](const DisplayTarget& target) { confirm(target); }, [this] { cancel(); });
        m_window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                                 | Qt::WindowSystemMenuHint);
        m_window->setWindowTitle(L(QStringLiteral("select_display")));
        // Closing the window from its title bar counts as a cancel.
        connect(m_window, &DisplaySelectionView::closing, this, &DisplaySelectionPopover::cancel);
        m_window->appear();
        // The size is settled before centring. Without a screen, the window stays where it was
        // placed.
        m_window->adjustSize();
        QScreen* screen
            = QApplication::activeWindow() ? QApplication::activeWindow()->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            QRect frame(QPoint(), m_window->size());
            frame.moveCenter(screen->availableGeometry().center());
            m_window->move(frame.topLeft());
        }
    } else {
        // A reused window keeps its position.
        m_window->appear();
    }
    // Confirm and cancel report this item even if the current wallpaper changes afterwards.
    m_shownWallpaper = m_currentWallpaper;
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    setPresented(true);
}

void DisplaySelectionPopover::close()
{
    if (DisplaySelectionView* window = m_window.data()) {
        m_window = nullptr;
        // Disconnected before hiding so that its closing signal cannot re-enter cancel. It is
        // deleted later because close can run from inside the view's own callback.
        window->disconnect(this);
        window->hide();
        window->deleteLater();
    }
    m_shownWallpaper.reset();
    m_currentWallpaper.reset();
    setPresented(false);
}

void DisplaySelectionPopover::confirm(const DisplayTarget& target)
{
    // Prefers the item the window was showing, and falls back to the current one.
    const std::optional<WallpaperItem> item = m_shownWallpaper ? m_shownWallpaper : m_currentWallpaper;
    // The set outlives the window, which closes at once.
    close();
    if (item)
        setWallpaper(*item, target);
}

void DisplaySelectionPopover::cancel()
{
    const std::optional<WallpaperItem> item = m_shownWallpaper;
    // Only a cancel that actually closed an open window reports, so a second cancel does nothing.
    const bool wasOpen = m_window != nullptr;
    close();
    if (wasOpen)
        reportFinished(item);
}

void DisplaySelectionPopover::setWallpaper(const WallpaperItem& item, const DisplayTarget& target)
{
    // The engine answers once, on the main thread; the window may be closed by then.
    QPointer<DisplaySelectionPopover> self(this);
    // hideSettingNotice is true only on the local-file path, where this class showed the setting
    // notice itself.
    auto handler = [self, item](bool hideSettingNotice) -> WallpaperManager::ResultHandler {
        return [self, item, hideSettingNotice](const WallpaperManager::Result& result) {
            if (!self)
                return;
            self->showResult(result, hideSettingNotice);
            self->reportFinished(item);
        };
    };

    // The resolution chosen for the target decides which downloaded file counts.
    const QString resolution = m_wallpapers.preferredResolution(item, target);
    if (m_library.isDownloaded(item, resolution)) {
        log(QStringLiteral("使用已下载的本地文件设置壁纸"));
        if (const std::optional<QString> path = m_library.localFilePath(item, resolution)) {
            m_notices.showSettingWallpaper(L(QStringLiteral("setting_wallpaper_please_wait")));
            m_wallpapers.setLocalFileAsWallpaper(*path, target, handler(true));
            return;
        }
        // Downloaded but without a path: it falls through to the online set.
        log(QStringLiteral("本地路径获取失败，回退到在线设置"));
    } else {
        log(QStringLiteral("使用在线壁纸设置"));
    }
    m_wallpapers.setWallpaper(item, target, handler(false));
}

void DisplaySelectionPopover::showResult(const WallpaperManager::Result& result, bool hideSettingNotice)
{
    if (hideSettingNotice)
        m_notices.hideSettingWallpaper();
    using Outcome = WallpaperManager::Result::Outcome;
    switch (result.outcome) {
    case Outcome::set:
        m_notices.showSuccess(L(QStringLiteral("wallpaper_set_success")));
        return;
    case Outcome::waitingForDownload:
        // Not set yet: the item's download is still running.
        m_notices.showSuccess(L(QStringLiteral("wallpaper_downloading_please_wait")));
        return;
    case Outcome::cancelled:
        // A request that a newer one replaced is no failure to report.
        return;
    case Outcome::failed:
        // Uses the engine's message when it is not empty, or else the generic localised failure.
        m_notices.showError(result.message && !result.message->isEmpty() ? *result.message
                                                                         : L(QStringLiteral("wallpaper_set_failed")));
        return;
    }
}

void DisplaySelectionPopover::reportFinished(const std::optional<WallpaperItem>& item)
{
    emit finished();
    QVariantMap info;
    // Without an item, the posted info has no wallpaper entry.
    if (item)
        info.insert(UserInfoKeys::wallpaper, QVariant::fromValue(*item));
    m_center.post(NotificationNames::wallpaperSetCompleted, {}, info);
}

void DisplaySelectionPopover::setPresented(bool presented)
{
    // Emits only on a real change, so showing the window again does not signal twice.
    if (presented == m_isPresented)
        return;
    m_isPresented = presented;
    emit isPresentedChanged();
}

} // namespace muralis
