#pragma once

#include "app/display/DisplayMenu.h"
#include "catalog/WallpaperItem.h"
#include "engine/DisplayTarget.h"
#include "engine/WallpaperManager.h"
#include "kit/PillButton.h"
#include "platform/Scheduler.h"

#include <QHash>
#include <QPointer>

namespace muralis {

class DisplayManager;
class DisplayMenu;

// The green set-as-wallpaper pill of a card. A click sets the item on all
// displays. With several displays attached, the pill shows a chevron and, while
// hovered, a menu above it with a row per target (all displays first, then each
// display); a row sets the item on that target. Every request goes to the
// wallpaper engine with `completion`, which turns the answer into a notice.
//
// The menu stays open while the pointer is on the pill or on the menu: leaving the
// pill gives the pointer 0.5 s to reach the menu, leaving the menu closes it 0.3 s
// later unless the pointer came back. From the keyboard (Down, the menu key or
// Shift+F10 on the pill, or a screen reader's ShowMenu) the menu opens with the
// keyboard on its first row, and stays open until a row is chosen, Escape takes
// the keyboard back to the pill, or the keyboard goes elsewhere.
class WallpaperActionButton final : public PillButton {
    Q_OBJECT
public:
    static constexpr qreal SymbolSize = 14;
    static constexpr qreal TextSize = 10;
    static constexpr qreal ChevronSize = 8;
    static constexpr int Spacing = 4;
    static constexpr int PaddingX = 12;
    static constexpr int CompactPaddingX = 8;
    static constexpr int PaddingY = 8;
    static constexpr qreal HoverScale = 1.05;
    static constexpr int Margin = 4;
    static constexpr int MenuOffsetY = -65;
    static constexpr Scheduler::Duration ButtonLeaveCheckDelay{500};
    static constexpr Scheduler::Duration MenuLeaveCheckDelay{300};

    WallpaperActionButton(const WallpaperItem& wallpaper, DisplayManager& displays, WallpaperManager& wallpapers,
                          Scheduler& scheduler, WallpaperManager::ResultHandler completion, QWidget* parent = nullptr);
    ~WallpaperActionButton() override;

    const WallpaperItem& wallpaper() const { return m_wallpaper; }
    // isHovered(): the pill counts as hovered; the menu is open exactly while this
    // holds and several displays are attached.
    bool isMenuHovered() const { return m_menuHovered; }
    bool hasMultipleDisplays() const;
    bool isMenuOpen() const;
    DisplayMenu* displayMenu() const { return m_menu; }

    void setWallpaperOnAllDisplays();
    // Sets the item on `target` and closes the menu.
    void setWallpaper(const DisplayTarget& target);

    void handleButtonHover(bool hovering);
    void handleMenuHover(bool hovering);
    // Opens the menu with the keyboard on its first row (several displays only).
    void openMenuFromKeyboard();

    // The title in the current interface language.
    void retranslate();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void pointerHoverChanged(bool inside) override { handleButtonHover(inside); }
    void moveEvent(QMoveEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateMenu();
    void closeKeyboardMenu(bool focusPill);
    void positionMenu();

    WallpaperItem m_wallpaper;
    DisplayManager& m_displays;
    WallpaperManager& m_wallpapers;
    Scheduler& m_scheduler;
    WallpaperManager::ResultHandler m_completion;
    bool m_pointerOnButton = false;
    bool m_menuHovered = false;
    bool m_menuFromKeyboard = false; // open until the keyboard leaves it
    QPointer<DisplayMenu> m_menu;
};

} // namespace muralis
