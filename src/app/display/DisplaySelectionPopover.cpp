/*
 * Drives the single display-choice window for two kinds of request: a stored wallpaper item (show)
 * or a file (showForFile). m_shownWallpaper or m_fileChoice records what the open window asks
 * about. present creates the window on first use and reuses it afterwards. The window's confirm
 * and cancel callbacks both go through close, which drops the request and schedules the window's
 * deletion, then either start the set, hand the target to the file's caller, or report the item
 * finished.
 */
#include "app/display/DisplaySelectionPopover.h"

#include "app/display/DisplaySelectionView.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "engine/DisplayManager.h"
#include "engine/WallpaperManager.h"
#include "engine/WallpaperResultNotice.h"
#include "kit/CloseButton.h"
#include "kit/FocusOrder.h"

#include <QApplication>
#include <QDebug>
#include <QScreen>

namespace muralis {

DisplaySelectionPopover::DisplaySelectionPopover(DisplayManager& displays, WallpaperManager& wallpapers,
                                                 GlobalNotificationManager& notices, QObject* parent)
    : QObject(parent)
    , m_displays(displays)
    , m_wallpapers(wallpapers)
    , m_notices(notices)
{}

DisplaySelectionPopover::~DisplaySelectionPopover()
{
    // If the window was already deleted, the QPointer gives null, and deleting null does nothing.
    delete m_window.data();
}

// A stored item is required. An open window showing another item reports that item finished first;
// the same item is presented again without a report. A pending file request ends with its ended
// callback.
void DisplaySelectionPopover::show()
{
    if (!m_currentWallpaper)
        return;
    if (m_window && m_shownWallpaper && m_shownWallpaper->id != m_currentWallpaper->id) {
        // The window now asks about another item: the earlier caller is done.
        reportFinished(m_shownWallpaper);
    }
    endFileChoice();
    m_shownWallpaper = m_currentWallpaper;
    present();
}

// Both item slots are cleared, so a later confirm takes the file path and a cancel ends the file
// request instead of reporting an item.
void DisplaySelectionPopover::showForFile(FileChoice choice)
{
    // A caller the window asked for before is done.
    if (m_window && m_shownWallpaper)
        reportFinished(m_shownWallpaper);
    endFileChoice();
    m_shownWallpaper.reset();
    m_currentWallpaper.reset();
    m_fileChoice = std::move(choice);
    present();
}

std::optional<QString> DisplaySelectionPopover::shownFile() const
{
    if (!m_window || !m_fileChoice)
        return std::nullopt;
    return m_fileChoice->path;
}

// The callback is moved out and the request reset before it runs, so a callback that starts a new
// request is not wiped by this reset.
void DisplaySelectionPopover::endFileChoice()
{
    if (!m_fileChoice)
        return;
    const std::function<void()> ended = std::move(m_fileChoice->ended);
    m_fileChoice.reset();
    if (ended)
        ended();
}

// The window is built once, with callbacks into confirm and cancel. Each call runs appear, which
// chooses all displays again. Only a new window is centred, on the active window's screen or else
// the primary screen.
void DisplaySelectionPopover::present()
{
    if (!m_window) {
        m_window = new DisplaySelectionView(
            m_displays, [this](const DisplayTarget& target) { confirm(target); }, [this] { cancel(); });
        m_window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                                 | Qt::WindowSystemMenuHint);
        m_window->setWindowTitle(L(QStringLiteral("select_display")));
        // The window manager's frame (or Qt's own where the compositor draws none)
        // has the close button: a second one in the header would be one too many.
        m_window->closeButton()->hide();
        // Closing from the window frame goes through cancel, like the Cancel button.
        connect(m_window, &DisplaySelectionView::closing, this, &DisplaySelectionPopover::cancel);
        FocusOrder::returnFocusWhenHidden(m_window);
        m_window->appear();
        // The size is taken after appear, so the refreshed rows count when the window is centred.
        m_window->adjustSize();
        QScreen* screen
            = QApplication::activeWindow() ? QApplication::activeWindow()->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            QRect frame(QPoint(), m_window->size());
            frame.moveCenter(screen->availableGeometry().center());
            m_window->move(frame.topLeft());
        }
    } else {
        m_window->appear();
    }
    m_window->show();
    m_window->raise();
    // If the window is not active yet, focusChoice marks the focus as pending, and the window
    // applies it on activation.
    m_window->focusChoice();
    m_window->activateWindow();
    setPresented(true);
}

void DisplaySelectionPopover::close()
{
    // m_window is cleared and the window disconnected first, so a closing signal sent later cannot
    // re-enter cancel. deleteLater is used because close runs from inside the window's own
    // callbacks.
    if (DisplaySelectionView* window = m_window.data()) {
        m_window = nullptr;
        window->disconnect(this);
        window->hide();
        window->deleteLater();
    }
    m_shownWallpaper.reset();
    m_currentWallpaper.reset();
    endFileChoice();
    setPresented(false);
}

// For a file, set is moved out and the request reset before close, so close finds no request and
// ended does not run. set runs only after the window is gone.
void DisplaySelectionPopover::confirm(const DisplayTarget& target)
{
    if (m_fileChoice) {
        // The caller sets its file; the window closes first, as for an item.
        const std::function<void(const DisplayTarget&)> set = std::move(m_fileChoice->set);
        m_fileChoice.reset();
        close();
        if (set)
            set(target);
        return;
    }
    // The shown item is preferred; the stored item is used only when no shown item is recorded.
    const std::optional<WallpaperItem> item = m_shownWallpaper ? m_shownWallpaper : m_currentWallpaper;
    // The set outlives the window, which closes at once.
    close();
    if (item)
        setWallpaper(*item, target);
}

// A file request just closes, and close runs its ended callback. For an item, the item is read
// before close clears it, and finished is reported only if a window was open.
void DisplaySelectionPopover::cancel()
{
    if (m_fileChoice) {
        close();
        return;
    }
    const std::optional<WallpaperItem> item = m_shownWallpaper;
    const bool wasOpen = m_window != nullptr;
    close();
    if (wasOpen)
        reportFinished(item);
}

// The QPointer skips the reply if the popover was destroyed before the engine answered. The item
// is captured by value, since the window state is already cleared.
void DisplaySelectionPopover::setWallpaper(const WallpaperItem& item, const DisplayTarget& target)
{
    // The engine answers once, on the main thread; the window may be closed by then.
    QPointer<DisplaySelectionPopover> self(this);
    m_wallpapers.setWallpaper(item, target, [self, item](const WallpaperManager::Result& result) {
        if (!self)
            return;
        reportWallpaperResult(self->m_notices, result);
        self->reportFinished(item);
    });
}

void DisplaySelectionPopover::reportFinished(const std::optional<WallpaperItem>& item)
{
    emit wallpaperSetCompleted(item);
}

void DisplaySelectionPopover::setPresented(bool presented)
{
    // isPresentedChanged is emitted only on a real change.
    if (presented == m_isPresented)
        return;
    m_isPresented = presented;
    emit isPresentedChanged();
}

} // namespace muralis
