#pragma once

#include "catalog/WallpaperCategory.h"
#include "catalog/WallpaperOrientation.h"
#include "catalog/WallpaperType.h"
#include "platform/Scheduler.h"
#include "screens/browse/BrowseServices.h"
#include "screens/browse/EmptyStateView.h"
#include "screens/browse/ErrorView.h"
#include "screens/browse/WallpapersPageState.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class QScrollArea;

namespace muralis {

class BottomBarNoticeClearance;
class PageContext;
class PaginationView;
class WallpaperFilterView;
class WallpaperGridView;
class WallpaperPreviewView;
class WallpapersLoadingOverlay;

// The online page: the filter panel over a scrolling grid of catalogue cards and,
// once there are results, the page navigator. It holds the search text and the
// three filters and drives the catalogue client with them; everything it draws
// (results, loading, page, total, error) comes from what the client publishes.
// Searches run when the page appears, when a filter changes, on the panel's search
// action (Enter) and for a page of the navigator; typing searches once, half a
// second after the last keystroke. The client publishes only the newest search, so
// older results never replace newer ones. A search that found nothing says so,
// with the words it searched for. What it shows (text, filters, page, scroll) is
// kept in a WallpapersPageState that outlives the page: a page built anew, on a
// return from another page or in a new language, shows it again.
class WallpapersView final : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 PerPage = 15;
    static constexpr qreal VerticalItemWidth = 226;
    static constexpr qreal ItemWidth = 296;
    static constexpr int MaxColumns = 6;
    static constexpr qreal ScrollCollapseDistance = 30;
    static constexpr int PreloadConcurrency = 2;
    static constexpr std::chrono::milliseconds FirstSearchDelay{100};
    static constexpr std::chrono::milliseconds ScrollStylingDelay{100};
    static constexpr std::chrono::milliseconds TextSearchDelay{500};
    static constexpr std::chrono::milliseconds PreloadDelay{500};
    static constexpr int FilterPaddingTop = 20;
    static constexpr int FilterPaddingX = 24;
    static constexpr int PaginationPaddingX = 20;
    static constexpr int PaginationPaddingBottom = 20;

    // With the services of a page context, taking up `state` (how the page registry
    // builds it) or starting afresh.
    WallpapersView(PageContext& context, std::shared_ptr<WallpapersPageState> state, QWidget* parent = nullptr);
    explicit WallpapersView(PageContext& context, QWidget* parent = nullptr);
    ~WallpapersView() override;

    // The text sent to the catalogue: the search text, or "nature photography" when it is empty.
    static QString searchQuery(const QString& searchText);
    // How many grid columns fit `availableWidth` (0: not measured yet): 3 to 6, fewer
    // where not even three cards of their smallest width fit.
    static int columnCount(WallpaperOrientation orientation, qreal availableWidth);

    // Searches page 1 with the current text and filters.
    void performSearch();
    // Searches `page` with the current text and filters.
    void loadPage(qint64 page);
    // Shows the settings page with the catalogue key's row in view and its field focused.
    void openApiKeySettings();
    // Opens the preview sheet of `wallpaper`.
    void openPreview(const WallpaperItem& wallpaper);
    // The open preview sheet, if any. It belongs to the page, not to a card, so a
    // new grid does not close it.
    WallpaperPreviewView* preview() const;

    // A new top edge of the grid in window coordinates: the panel collapses after the
    // grid moved up by more than 30 pixels and expands after it moved down as far.
    void handleScrollOffset(qreal offset);

    WallpaperCategory selectedCategory() const { return m_state->category; }
    WallpaperOrientation selectedOrientation() const { return m_state->orientation; }
    WallpaperType selectedType() const { return m_state->type; }
    QString searchText() const { return m_state->searchText; }
    bool shouldCollapseFilter() const { return m_shouldCollapseFilter; }
    qreal lastScrollOffset() const { return m_lastScrollOffset; }
    qreal availableWidth() const { return m_availableWidth; }
    int gridColumnCount() const { return columnCount(m_state->orientation, m_availableWidth); }

    WallpaperFilterView* filterView() const { return m_filterView; }
    WallpaperGridView* gridView() const { return m_gridView; }
    QScrollArea* scrollArea() const { return m_scrollArea; }
    PaginationView* paginationView() const { return m_pagination; }
    // What keeps the navigator clear of the window's notice card.
    BottomBarNoticeClearance* paginationClearance() const { return m_paginationClearance; }
    bool isPaginationShown() const;
    // The status card over the results: the error card, the empty card or none.
    ErrorView* errorView() const { return m_errorView; }
    EmptyStateView* emptyStateView() const { return m_emptyView; }
    WallpapersLoadingOverlay* loadingOverlay() const { return m_loadingOverlay; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void connectCatalogue();
    void search(qint64 page);
    void logSearch(qint64 page) const;
    void restoreScroll();
    void setAvailableWidth(qreal width);
    void updateGrid();
    void updateResults();
    // Tells a screen reader how many results the search found, or that it found none.
    void announceSearchResults();
    void updateStatusOverlay();
    void updatePagination();
    void updateLoading();
    void positionOverlays();
    void reportScrollOffset();
    void handleScrollValue(int value);
    void setShouldCollapseFilter(bool collapse);
    bool filterHoldsFocus() const;
    TaskHandle runLater(std::chrono::milliseconds delay, std::function<void()> task);

    BrowseServices m_services;
    PageContext& m_context;
    QPointer<WallpaperPreviewView> m_preview;

    std::shared_ptr<WallpapersPageState> m_state;
    // The kept scroll position waits for the grid to be tall enough again.
    bool m_scrollRestorePending = false;
    TaskHandle m_textSearch;    // the search waiting for the typing to pause
    QString m_searchedText;     // the search text of the last search sent
    bool m_searchEnded = false; // a search has come back since the page was made
    bool m_shouldCollapseFilter = false;
    qreal m_lastScrollOffset = 0;
    qreal m_availableWidth = 0;
    int m_scrollValue = 0; // the scroll bar's value at the last report
    bool m_scrollRangeChanging = false;
    // A page was asked for from the pager while it held the focus: the new page's
    // first card takes the focus once the page comes.
    bool m_pageFocusPending = false;

    WallpaperFilterView* m_filterView = nullptr;
    QWidget* m_resultsArea = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    WallpaperGridView* m_gridView = nullptr;
    QWidget* m_paginationBar = nullptr;
    PaginationView* m_pagination = nullptr;
    BottomBarNoticeClearance* m_paginationClearance = nullptr;
    QPointer<ErrorView> m_errorView;
    QPointer<EmptyStateView> m_emptyView;
    QString m_shownError;
    WallpapersLoadingOverlay* m_loadingOverlay = nullptr;
};

} // namespace muralis
