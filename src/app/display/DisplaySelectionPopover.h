#pragma once

#include "app/display/DisplaySelectionView.h"
#include "catalog/WallpaperItem.h"
#include "engine/DisplayTarget.h"
#include "engine/WallpaperManager.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace muralis {

class DisplayManager;
class GlobalNotificationManager;

// The display-choice window: asks on which display an online item goes (all
// displays, or one of them), sets it there and closes at once; the outcome comes
// later as an in-app notice. An item downloaded at the resolution that suits the
// chosen display is set from its file, on that display only; any other item goes
// to the engine's online set, which downloads it first when needed.
//
// The same window asks about a file of the library or the local folder
// (showForFile()): the caller is handed the display chosen and sets the file
// there itself.
//
// One per program, kept by the services. The caller stores the item, then calls
// show(); show() while the window is open replaces the item, chooses all displays
// again and raises the window. The window says it finished (`wallpaperSetCompleted`)
// when a set it started has its outcome, and when it is closed without a choice, so a
// caller can end its own "setting" state.
class DisplaySelectionPopover final : public QObject {
    Q_OBJECT
public:
    DisplaySelectionPopover(DisplayManager& displays, WallpaperManager& wallpapers, GlobalNotificationManager& notices,
                            QObject* parent = nullptr);
    ~DisplaySelectionPopover() override;

    bool isPresented() const { return m_isPresented; }
    const std::optional<WallpaperItem>& currentWallpaper() const { return m_currentWallpaper; }
    void setCurrentWallpaper(const std::optional<WallpaperItem>& item) { m_currentWallpaper = item; }

    // Opens the window for the stored item; nothing without one.
    void show();

    // What the window does for a file: `set` runs with the display chosen, after the
    // window closed; `ended` runs when it closes without a choice, or when another
    // request takes the window over.
    struct FileChoice {
        QString path;
        std::function<void(const DisplayTarget&)> set;
        std::function<void()> ended;
    };
    // Opens the window for a file (the stored item is forgotten).
    void showForFile(FileChoice choice);
    // The file the open window asks about, if it asks about one.
    std::optional<QString> shownFile() const;
    // Closes the window, when open, and forgets the item.
    void close();
    // Starts the set of `item` on `target`; its outcome becomes a notice.
    void setWallpaper(const WallpaperItem& item, const DisplayTarget& target);

    // The open window, or null.
    DisplaySelectionView* window() const { return m_window; }

signals:
    void isPresentedChanged();
    // A set started here has its outcome, or the window closed without a choice;
    // `item` is the item it was about, when there was one.
    void wallpaperSetCompleted(const std::optional<muralis::WallpaperItem>& item);

private:
    void confirm(const DisplayTarget& target);
    void cancel();
    void reportFinished(const std::optional<WallpaperItem>& item);
    void setPresented(bool presented);
    // Opens, or raises, the window with all displays chosen.
    void present();
    // The file request the window was open for ends without a choice.
    void endFileChoice();

    DisplayManager& m_displays;
    WallpaperManager& m_wallpapers;
    GlobalNotificationManager& m_notices;

    bool m_isPresented = false;
    std::optional<WallpaperItem> m_currentWallpaper;
    std::optional<WallpaperItem> m_shownWallpaper; // the item the open window asks about
    std::optional<FileChoice> m_fileChoice;        // or the file it asks about
    QPointer<DisplaySelectionView> m_window;
};

} // namespace muralis
