#pragma once

#include "catalog/LocalWallpaperItem.h"
#include "screens/library/DeleteConfirmationFlow.h"
#include "screens/library/LibraryCardGrid.h"
#include "screens/library/LibraryPage.h"
#include "screens/library/LocalWallpapersPageState.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

namespace muralis {

class DragAndDropUploadView;
class CustomLocalDeleteConfirmationView;
class LocalWallpaperItemView;
class LocalWallpaperPreviewView;
class LocalWallpapersModel;
class VideoFrameQueue;
class BorderedButton;

// The local wallpapers page: the pictures and videos of the local folder as a
// grid of cards, filtered by type, with a choice of folder, files added from the
// file panel or dropped on the zone below, a preview sheet, setting a file as the
// wallpaper and deleting one after a confirmation. It follows a newly chosen folder
// (`SettingsManager::localWallpaperFolderChosen`) while it is shown, and its model,
// which the delete confirmation tells of deletions. A record is known by its file's path throughout.
// Its filter and its place in the grid are kept in a LocalWallpapersPageState that
// outlives the page: a page built anew shows them again.
class LocalWallpapersView final : public LibraryPage {
    Q_OBJECT
public:
    static constexpr int HeaderPaddingY = 8;
    static constexpr int ChipsToButtons = 12;
    static constexpr int ButtonSpacing = 8;
    static constexpr int EmptyCaptionPaddingX = 40;
    static constexpr int EmptyButtonSpacing = 8;
    static constexpr int DropZonePaddingX = 20;
    static constexpr int DropZonePaddingBottom = 12;

    // With the services of a page context, taking up `state` (how the page registry
    // builds it) or starting afresh.
    LocalWallpapersView(PageContext& context, std::shared_ptr<LocalWallpapersPageState> state,
                        QWidget* parent = nullptr);
    explicit LocalWallpapersView(PageContext& context, QWidget* parent = nullptr);
    ~LocalWallpapersView() override;

    LocalWallpapersModel& model() const { return *m_model; }
    Content content() const override;

    // Actions of the header, the cards and the drop zone.
    void chooseFolder();
    void openUploadPanel();
    void uploadFiles(const QList<QUrl>& urls);
    void setAsWallpaper(const LocalWallpaperItem& item);
    void openPreview(const QString& path);
    void askToDelete(const QString& path);

    // State the page keeps, for tests.
    std::optional<QString> selectedWallpaper() const { return m_selectedWallpaper; }
    // A request to set the file at `path` runs: its card's set button waits for it.
    bool isSettingWallpaper(const QString& path) const { return m_settingWallpapers.contains(path); }
    std::optional<LocalWallpaperItem> wallpaperToDelete() const { return m_deletion.record(); }
    bool showDeleteConfirmation() const { return m_deletion.isShown(); }

    // Pieces, for tests.
    BorderedButton* chooseFolderButton() const { return m_chooseFolderButton; }
    BorderedButton* uploadButton() const { return m_uploadButton; }
    BorderedButton* emptyStateButton() const { return m_emptyStateButton; }
    DragAndDropUploadView* dropZone() const { return m_dropZone; }
    CustomLocalDeleteConfirmationView* deleteConfirmation() const;
    LocalWallpaperPreviewView* previewSheet() const;
    // The card shown for the file at `path`, if any.
    LocalWallpaperItemView* card(const QString& path) const { return m_cards->card(path); }
    // The cards in the grid, in order.
    QList<LocalWallpaperItemView*> shownCards() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildLayout();
    void buildHeader();
    void handleAppear();
    void handleDisappear();
    void handlePathChanged();
    void updateCards();

    std::shared_ptr<LocalWallpapersPageState> m_state;
    LocalWallpapersModel* m_model = nullptr;
    VideoFrameQueue* m_frameQueue = nullptr; // the cards' video pictures, one at a time

    std::optional<QString> m_selectedWallpaper; // the path the sheet shows
    QSet<QString> m_settingWallpapers;          // the paths being set now
    DeleteConfirmationFlow<CustomLocalDeleteConfirmationView, LocalWallpaperItem> m_deletion;
    QMetaObject::Connection m_folderChosen; // while shown

    using CardGrid = LibraryCardGrid<LocalWallpaperItem, LocalWallpaperItemView>;
    CardGrid* m_cards = nullptr; // every record's card, by path
    BorderedButton* m_chooseFolderButton = nullptr;
    BorderedButton* m_uploadButton = nullptr;
    BorderedButton* m_emptyStateButton = nullptr;
    DragAndDropUploadView* m_dropZone = nullptr;
    QPointer<LocalWallpaperPreviewView> m_preview;
};

} // namespace muralis
