/*
 * Builds the common frame of a library page and switches its content between a loading view, an
 * empty state and a card grid held in one QStackedLayout. A subclass calls buildSkeleton first,
 * may then add chips or empty-state widgets and place its grid, and calls updateContent to show
 * what content() names. The vertical scroll bar's signals keep the grid's place in the shared
 * LibraryPageState: valueChanged records it while the page is on screen, and rangeChanged and
 * showEvent try to put it back once the grid is tall enough. m_gridOnScreen makes the scroller
 * styling run once for each appearance of the grid.
 */
#include "screens/library/LibraryPage.h"

#include "app/PageContext.h"
#include "app/PageServices.h"
#include "core/LocalizationManager.h"
#include "kit/ChipGroup.h"
#include "kit/Labels.h"
#include "kit/Palette.h"
#include "kit/ScrollViewStyling.h"
#include "kit/SymbolView.h"
#include "screens/library/LibraryGridArea.h"
#include "screens/library/LoadingView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace muralis {

namespace {
// Sizes of the empty state's symbol and of its title and caption fonts, and the spacing between
// its rows.
constexpr qreal kEmptySymbolSize = 48;
constexpr qreal kEmptyTitleSize = 15;
constexpr qreal kEmptyCaptionSize = 11;
constexpr int kEmptySpacing = 16;
} // namespace

// A kept place of zero is the top of the grid and needs no restoring, so recording starts at once;
// a positive one waits in m_scrollRestorePending until the grid can reach it.
LibraryPage::LibraryPage(PageContext& context, std::shared_ptr<LibraryPageState> state, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_services(context.services())
    , m_cardServices(LibraryServices::from(m_services))
    , m_pageState(std::move(state))
    , m_scrollRestorePending(m_pageState->scrollValue > 0)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

// m_grid is null on a page that never placed a grid, which then has no scroll bar connections to
// drop.
LibraryPage::~LibraryPage()
{
    // The scroll bar goes with the page's children, after this: what it does then is not the person's.
    if (m_grid)
        m_grid->scrollArea()->verticalScrollBar()->disconnect(this);
}

// Must run before every other building call: the header row, content area, stack and empty-state
// column made here are what the later calls add into. When host is another widget, the page gets a
// margin-free column holding only it.
void LibraryPage::buildSkeleton(QWidget* host, const Skeleton& skeleton)
{
    if (host != this) {
        auto* page = new QVBoxLayout(this);
        page->setContentsMargins(0, 0, 0, 0);
        page->addWidget(host);
    }
    m_column = new QVBoxLayout(host);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    m_header = new QWidget(host);
    m_header->setObjectName(skeleton.name + QStringLiteral("Header"));
    m_header->setAttribute(Qt::WA_TranslucentBackground);
    m_headerRow = new QHBoxLayout(m_header);
    m_headerRow->setContentsMargins(HeaderPaddingX, HeaderPaddingTop, HeaderPaddingX, skeleton.headerPaddingBottom);
    // This leading stretch pushes every widget added to the header row afterwards to its trailing
    // end.
    m_headerRow->addStretch(1);
    m_column->addWidget(m_header);

    m_contentArea = new QWidget(host);
    m_contentArea->setObjectName(skeleton.name + QStringLiteral("Content"));
    m_contentArea->setAttribute(Qt::WA_TranslucentBackground);
    m_contentStack = new QStackedLayout(m_contentArea);
    // Stack order is loading view (if any), empty state, then the grid's scroll area; the stack
    // shows the first widget added until updateContent picks another.
    if (skeleton.loads) {
        m_loadingView = new LoadingView(m_contentArea);
        m_contentStack->addWidget(m_loadingView);
    }
    m_emptyState = buildEmptyState(skeleton.name, skeleton.emptyState);
    m_contentStack->addWidget(m_emptyState);
    // Stretch 1 gives the content all the height the header leaves.
    m_column->addWidget(m_contentArea, 1);
}

// The symbol, title and caption sit between two stretches, which centre them vertically;
// m_emptyColumn is kept so addToEmptyState can insert before the closing stretch.
QWidget* LibraryPage::buildEmptyState(const QString& name, const EmptyStateLook& look)
{
    auto* empty = new QWidget(m_contentArea);
    empty->setObjectName(name + QStringLiteral("EmptyState"));
    empty->setAttribute(Qt::WA_TranslucentBackground);
    m_emptyColumn = new QVBoxLayout(empty);
    m_emptyColumn->setSpacing(kEmptySpacing);
    m_emptyColumn->addStretch(1);
    m_emptySymbol = new SymbolView(look.symbol, kEmptySymbolSize, Palette::secondaryLabel(), empty);
    m_emptyColumn->addWidget(m_emptySymbol, 0, Qt::AlignHCenter);
    m_emptyTitle = makePlainLabel(L(look.titleKey), Palette::font(kEmptyTitleSize, look.titleWeight),
                                  Palette::primaryLabel(), empty);
    m_emptyTitle->setObjectName(name + QStringLiteral("EmptyTitle"));
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyColumn->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
    m_emptyCaption
        = makePlainLabel(L(look.captionKey), Palette::font(kEmptyCaptionSize), Palette::secondaryLabel(), empty);
    m_emptyCaption->setObjectName(name + QStringLiteral("EmptyCaption"));
    m_emptyCaption->setAlignment(Qt::AlignCenter);
    m_emptyCaption->setWordWrap(true);
    // Side margins narrow the width the caption wraps within.
    m_emptyCaption->setContentsMargins(look.captionPaddingX, 0, look.captionPaddingX, 0);
    m_emptyColumn->addWidget(m_emptyCaption);
    m_emptyColumn->addStretch(1);
    return empty;
}

void LibraryPage::addToEmptyState(QWidget* widget, int spacing)
{
    // Before the closing stretch.
    const int at = m_emptyColumn->count() - 1;
    // With the five built items (stretch, symbol, title, caption, stretch) count is 5 and at is 4:
    // the spacing goes to 4, the widget to 5, and the closing stretch moves to 6.
    m_emptyColumn->insertSpacing(at, spacing);
    widget->setParent(m_emptyState);
    m_emptyColumn->insertWidget(at + 1, widget, 0, Qt::AlignHCenter);
}

void LibraryPage::addFilterChips(const QStringList& keys, ChipType type, int selected, std::function<void(int)> choose)
{
    // The chips are a named group and one stop of Tab: the arrows choose within it.
    auto* box = new QWidget(m_header);
    box->setObjectName(QStringLiteral("filterChips"));
    box->setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    // Each chip's OuterX margin on both sides already adds room, so the layout spacing is cut by
    // twice that to leave ChipSpacing between the chips.
    row->setSpacing(ChipSpacing - 2 * FilterChip::OuterX);
    QList<SelectableChip*> chips;
    for (int index = 0; index < keys.size(); ++index) {
        auto* chip = new FilterChip(
            L(keys.at(index)), index == selected, type, [choose, index] { choose(index); }, box);
        chip->setObjectName(QStringLiteral("chip_") + keys.at(index));
        // m_chips grows across calls, so selectChip indexes every chip this page added, in order.
        m_chips.append(chip);
        chips.append(chip);
        row->addWidget(chip);
    }
    // Parented to box, so it lives as long as the chip row.
    new ChipGroup(box, L(QStringLiteral("chip_group_type")), chips);
    m_headerRow->addWidget(box);
}

// An index outside the list, such as -1, leaves every chip unselected.
void LibraryPage::selectChip(int index)
{
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips.at(i)->setSelected(i == index);
}

// The page owns the grid area through m_grid; the scroll bar hooks are connected here, so a page
// without a grid never records or restores a place.
void LibraryPage::placeGridArea(std::unique_ptr<LibraryGridArea> grid)
{
    m_grid = std::move(grid);
    m_contentStack->addWidget(m_grid->scrollArea());
    keepScrollPlace();
}

void LibraryPage::keepScrollPlace()
{
    QScrollBar* bar = m_grid->scrollArea()->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
        // The person scrolled before the kept place could be reached: theirs counts.
        if (m_scrollRestorePending && !m_scrollRangeChanging)
            m_scrollRestorePending = false;
        // Only a page on screen records its place: one not shown yet, or on its way out, does not.
        if (!m_scrollRestorePending && isVisibleTo(window()))
            m_pageState->scrollValue = value;
    });
    // A new range (cards came or went, a notice took the bottom) may move the value
    // back into range right away; the kept place is reached once the grid is tall enough.
    connect(bar, &QScrollBar::rangeChanged, this, [this] {
        // The flag holds until the event loop runs again, so values the bar moves to while the
        // range settles do not cancel a pending restore.
        m_scrollRangeChanging = true;
        QTimer::singleShot(0, this, [this] { m_scrollRangeChanging = false; });
        // Each new range is another chance to reach the kept place.
        restoreScroll();
    });
}

void LibraryPage::restoreScroll()
{
    QScrollBar* bar = m_grid->scrollArea()->verticalScrollBar();
    // Until the page is laid out in its place and its grid is as tall again as it was.
    if (!m_scrollRestorePending || !isVisible() || bar->maximum() < m_pageState->scrollValue)
        return;
    // Cleared before setValue, so the valueChanged it emits records the restored value. Example:
    // kept 1200 with maximum 800 waits; after the range grows to 1500 the bar goes to 1200.
    m_scrollRestorePending = false;
    bar->setValue(m_pageState->scrollValue);
}

// Null until a grid is placed.
QScrollArea* LibraryPage::scrollArea() const
{
    return m_grid ? m_grid->scrollArea() : nullptr;
}

LibraryGridView* LibraryPage::gridView() const
{
    return m_grid ? m_grid->gridView() : nullptr;
}

// False before the skeleton or grid exists; the grid's cards use it, through placeCardGrid's
// callback, to know whether they appear.
bool LibraryPage::showsGrid() const
{
    return m_grid && m_contentStack && m_contentStack->currentWidget() == m_grid->scrollArea();
}

void LibraryPage::updateContent()
{
    switch (content()) {
    case Content::loading:
        // On a page built without a loading view, loading falls back to the empty state.
        m_contentStack->setCurrentWidget(m_loadingView ? static_cast<QWidget*>(m_loadingView) : m_emptyState);
        break;
    case Content::empty:
        m_contentStack->setCurrentWidget(m_emptyState);
        break;
    case Content::grid:
        // content() must not say grid before a grid is placed: m_grid is dereferenced here.
        m_contentStack->setCurrentWidget(m_grid->scrollArea());
        break;
    }
    // Leaving the grid clears the flag so that showing it again styles the scrollers again.
    if (!showsGrid()) {
        m_gridOnScreen = false;
        return;
    }
    m_grid->reveal();
    // The scroll view comes on screen: its scrollers get the window's look shortly after.
    if (isVisible() && !m_gridOnScreen) {
        m_gridOnScreen = true;
        // m_gridOnScreen stays set until the grid is left or the page hidden, so this runs once
        // per appearance.
        m_services.scheduler().runLater(ScrollStylingDelay, this, [] { styleKeyWindowScrollViews(); });
    }
}

void LibraryPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system; only the page's own shows reset the styling,
    // redo the content and retry the restore.
    if (event->spontaneous())
        return;
    m_gridOnScreen = false;
    updateContent();
    // After updateContent, so the grid is the current widget when the restore checks the bar.
    if (m_grid)
        restoreScroll();
}

void LibraryPage::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide keeps the flag, so a spontaneous show does not schedule the styling
    // again.
    if (!event->spontaneous())
        m_gridOnScreen = false;
}

} // namespace muralis
