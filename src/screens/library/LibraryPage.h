#pragma once

#include "app/PageServices.h"
#include "platform/Scheduler.h"
#include "screens/library/FilterChip.h"
#include "screens/library/LibraryGridView.h"
#include "screens/library/LibraryPageState.h"
#include "screens/library/LibraryServices.h"

#include <QFont>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace muralis {

class LibraryGridArea;
class LoadingView;
class PageContext;
class SymbolView;

// What the library pages (downloads, favourites, local wallpapers) share: a
// header row whose items sit at its trailing end, below the window's language
// menu, and under it one content at a time: a loading view (on a page that
// loads), an empty state (a symbol, a title and a caption), or the grid of cards.
// The scroll view's scrollers get the window's look shortly after the grid comes
// on screen. A page fills its header, words its empty state, places its card
// grid and says which content to show. Its place in the grid is kept in a
// LibraryPageState that outlives the page: a page built anew scrolls back to it
// once its grid is tall enough again.
class LibraryPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int HeaderPaddingX = 20;
    // The window keeps its language menu in the page panel's top trailing corner:
    // the header's items sit below it.
    static constexpr int HeaderPaddingTop = 44;
    static constexpr int ChipSpacing = 12;
    static constexpr Scheduler::Duration ScrollStylingDelay{100};

    enum class Content { loading, empty, grid };
    // What the page shows now.
    virtual Content content() const = 0;

    // Pieces, for tests.
    QList<FilterChip*> chips() const { return m_chips; }
    QWidget* emptyState() const { return m_emptyState; }
    SymbolView* emptySymbol() const { return m_emptySymbol; }
    QLabel* emptyTitle() const { return m_emptyTitle; }
    QLabel* emptyCaption() const { return m_emptyCaption; }
    // Null on a page that does not load.
    LoadingView* loadingView() const { return m_loadingView; }
    QScrollArea* scrollArea() const;
    LibraryGridView* gridView() const;

protected:
    struct EmptyStateLook {
        QString symbol;
        QString titleKey;
        QString captionKey;
        QFont::Weight titleWeight = QFont::Normal;
        int captionPaddingX = 0;
    };
    struct Skeleton {
        // The pieces are named after it: "<name>Header", "<name>Content", "<name>EmptyState", ...
        QString name;
        int headerPaddingBottom = 16;
        bool loads = false; // whether the page has a loading view
        EmptyStateLook emptyState;
    };

    // `state` keeps the grid's place; the page's own state holder, which outlives it.
    LibraryPage(PageContext& context, std::shared_ptr<LibraryPageState> state, QWidget* parent);
    ~LibraryPage() override;

    // Builds the skeleton into `host`: the page itself, or a widget that fills it.
    void buildSkeleton(QWidget* host, const Skeleton& skeleton);
    QHBoxLayout* headerRow() const { return m_headerRow; }
    QWidget* header() const { return m_header; }
    // The column of the header and the content: a page may add below them.
    QVBoxLayout* column() const { return m_column; }
    // Makes the page's card grid (a LibraryCardGrid) with its scroll area named
    // `scrollName`, and takes it into the content: its cards are told they appear
    // only while the page shows the grid.
    template<class Grid>
    Grid* placeCardGrid(const QString& scrollName, typename Grid::Hooks hooks, int paddingY = LibraryGridView::PaddingY)
    {
        auto grid = std::make_unique<Grid>(
            scrollName, m_contentArea, std::move(hooks), [this] { return showsGrid(); }, paddingY);
        Grid* placed = grid.get();
        placeGridArea(std::move(grid));
        return placed;
    }
    // The services the page's cards work with.
    const LibraryServices& cardServices() const { return m_cardServices; }
    // Whether the grid is the content on show.
    bool showsGrid() const;

    // Adds `widget` below the empty state's caption, `spacing` under it.
    void addToEmptyState(QWidget* widget, int spacing);
    // A row of filter chips in the header, titled by the texts of `keys` and named
    // "chip_" + key; `choose` gets the index of a clicked chip.
    void addFilterChips(const QStringList& keys, ChipType type, int selected, std::function<void(int)> choose);
    void selectChip(int index);

    // Shows what content() says.
    void updateContent();

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    PageContext& m_context;
    PageServices m_services;

private:
    QWidget* buildEmptyState(const QString& name, const EmptyStateLook& look);
    void placeGridArea(std::unique_ptr<LibraryGridArea> grid);
    void keepScrollPlace();
    void restoreScroll();

    LibraryServices m_cardServices;
    std::shared_ptr<LibraryPageState> m_pageState;
    // The kept place waits for the grid to be tall enough again.
    bool m_scrollRestorePending = false;
    // The scroll bar's range is changing: a value it moves to is not the person's scrolling.
    bool m_scrollRangeChanging = false;

    QVBoxLayout* m_column = nullptr;
    QWidget* m_header = nullptr;
    QHBoxLayout* m_headerRow = nullptr;
    QWidget* m_contentArea = nullptr;
    QStackedLayout* m_contentStack = nullptr;
    LoadingView* m_loadingView = nullptr;
    QWidget* m_emptyState = nullptr;
    QVBoxLayout* m_emptyColumn = nullptr;
    SymbolView* m_emptySymbol = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptyCaption = nullptr;
    QList<FilterChip*> m_chips;
    std::unique_ptr<LibraryGridArea> m_grid;
    bool m_gridOnScreen = false;
};

} // namespace muralis
