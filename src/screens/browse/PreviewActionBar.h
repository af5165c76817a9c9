#pragma once

#include "catalog/WallpaperItem.h"
#include "platform/Scheduler.h"
#include "screens/browse/DownloadMenu.h"

#include <QPointer>
#include <QWidget>

namespace muralis {

class DownloadQueue;
class LibraryStore;
class PreviewActionButton;

// The preview sheet's row of buttons: download (a click takes "large2x"; resting on
// it opens the menu of resolutions), set as wallpaper, and favourite. The menu opens
// when the pointer enters the download button; leaving the button or the menu
// closes it 0.5 s later unless the pointer is on the menu then. The menu floats in
// `menuHost` (the sheet), above the button. From the keyboard, Down (or the menu
// key) on the download button opens the menu with the focus on its first size;
// Escape closes it and goes back to the button, and so does the focus leaving it.
class PreviewActionBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int Spacing = 16;
    static constexpr int MenuBottomPadding = 50;
    static constexpr Scheduler::Duration MenuCloseDelay{500};
    static constexpr const char* ButtonResolution = "large2x";

    PreviewActionBar(const WallpaperItem& wallpaper, LibraryStore& library, DownloadQueue& downloads,
                     Scheduler& scheduler, const DownloadMenu::Resolutions& resolutions, QWidget* menuHost,
                     QWidget* parent = nullptr);
    ~PreviewActionBar() override;

    // The menu is open exactly while this holds.
    bool isDownloadHovered() const { return m_isDownloadHovered; }
    bool isMenuHovered() const { return m_isMenuHovered; }

    void handleDownloadButtonHover(bool hovering);
    void handleDownloadMenuHover(bool hovering);
    void closeDownloadMenuIfIdle();
    // A row's click: a resolution not yet downloaded is asked for and the menu closes.
    void selectDownloadResolution(const QString& key);
    void openCustomResolution();
    // The menu opened from the keyboard, the focus on its first row that can be chosen.
    void openDownloadMenuFromKeyboard();

    PreviewActionButton* downloadButton() const { return m_download; }
    PreviewActionButton* setWallpaperButton() const { return m_set; }
    PreviewActionButton* favoriteButton() const { return m_favorite; }
    DownloadMenu* downloadMenu() const { return m_menu; }

signals:
    void downloadRequested(const QString& key);
    void customResolutionRequested();
    void setWallpaperRequested();
    void favoriteRequested();

protected:
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The button's body: the default size, unless that would replace a size the
    // person chose, when the menu opens instead.
    void downloadDefaultSize();
    void setDownloadHovered(bool hovered);
    void updateFavoriteButton();
    void refreshMenu();
    void placeMenu();
    bool menuHasFocus() const;

    WallpaperItem m_wallpaper;
    LibraryStore& m_library;
    DownloadQueue& m_downloads;
    Scheduler& m_scheduler;
    QPointer<QWidget> m_menuHost;
    bool m_isDownloadHovered = false;
    bool m_isMenuHovered = false;
    PreviewActionButton* m_download = nullptr;
    PreviewActionButton* m_set = nullptr;
    PreviewActionButton* m_favorite = nullptr;
    QPointer<DownloadMenu> m_menu;
};

} // namespace muralis
