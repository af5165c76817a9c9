#include "screens/browse/WallpapersView.h"

#include "app/MenuItem.h"
#include "app/PageContext.h"
#include "base/LogCategories.h"
#include "catalog/PexelsAPIService.h"
#include "catalog/ThumbnailCache.h"
#include "kit/Announcement.h"
#include "kit/ScrollViewStyling.h"
#include "platform/Scheduler.h"
#include "screens/browse/BottomBarNoticeClearance.h"
#include "screens/browse/EmptyStateView.h"
#include "screens/browse/ErrorView.h"
#include "screens/browse/PaginationView.h"
#include "screens/browse/WallpaperFilterView.h"
#include "screens/browse/WallpaperGridItem.h"
#include "screens/browse/WallpaperGridView.h"
#include "screens/browse/WallpaperPreviewView.h"
#include "screens/browse/WallpapersLoadingOverlay.h"

#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QHash>
#include <QMoveEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace muralis {

namespace {

const QString kDefaultQuery = QStringLiteral("nature photography");

QStringList itemIds(const QList<WallpaperItem>& items)
{
    QStringList ids;
    ids.reserve(items.size());
    for (const WallpaperItem& item : items)
        ids.append(item.id);
    return ids;
}

bool sameWallpaperSet(const QList<WallpaperItem>& a, const QList<WallpaperItem>& b)
{
    QStringList first = itemIds(a);
    QStringList second = itemIds(b);
    first.sort();
    second.sort();
    return first == second;
}

// `items` in the order of `order`, which holds the same ids.
QList<WallpaperItem> wallpapersInOrderOf(const QList<WallpaperItem>& items, const QList<WallpaperItem>& order)
{
    QHash<QString, WallpaperItem> byId;
    for (const WallpaperItem& item : items)
        byId.insert(item.id, item);
    QList<WallpaperItem> sorted;
    sorted.reserve(order.size());
    for (const WallpaperItem& item : order)
        sorted.append(byId.value(item.id));
    return sorted;
}

} // namespace

WallpapersView::WallpapersView(PageContext& context, QWidget* parent)
    : WallpapersView(context, std::make_shared<WallpapersPageState>(), parent)
{}

WallpapersView::WallpapersView(PageContext& context, std::shared_ptr<WallpapersPageState> state, QWidget* parent)
    : QWidget(parent)
    , m_services(BrowseServices::from(context.services()))
    , m_context(context)
    , m_state(std::move(state))
    , m_scrollRestorePending(m_state->scrollValue > 0)
{
    setObjectName(QStringLiteral("wallpapersView"));
    setAttribute(Qt::WA_TranslucentBackground);
    buildLayout();
    connectCatalogue();
    // A page made anew shows what the catalogue still holds until its own first search ends.
    updateResults();
    updateLoading();
}

WallpapersView::~WallpapersView()
{
    // The scroll bar goes with the page's children, after this: what it does then is not the user's.
    m_scrollArea->verticalScrollBar()->disconnect(this);
}

QString WallpapersView::searchQuery(const QString& searchText)
{
    return searchText.isEmpty() ? kDefaultQuery : searchText;
}

int WallpapersView::columnCount(WallpaperOrientation orientation, qreal availableWidth)
{
    const bool vertical = orientation == WallpaperOrientation::vertical;
    const qreal itemWidth = vertical ? VerticalItemWidth : ItemWidth;
    const int defaultCount = vertical ? 4 : 3;
    if (!(availableWidth > 0))
        return defaultCount;
    const qreal fitting = std::trunc((availableWidth - 64 + 16) / itemWidth);
    if (fitting < 4 || fitting < defaultCount) {
        // Narrower than the default's cards at their smallest (a small screen): fewer
        // columns, so that no card is cut off at the side.
        return std::min(defaultCount, WallpaperGridItem::columnsThatFit(orientation, availableWidth));
    }
    return int(std::min<qreal>(fitting, MaxColumns));
}

WallpaperPreviewView* WallpapersView::preview() const
{
    return m_preview.data();
}

void WallpapersView::openPreview(const WallpaperItem& wallpaper)
{
    if (m_preview && !m_preview->isClosed()) {
        m_preview->raise();
        return;
    }
    auto* sheet = new WallpaperPreviewView(wallpaper, WallpaperPreviewServices::from(m_context.services()));
    m_preview = sheet;
    m_context.presentSheet(sheet);
}

void WallpapersView::buildLayout()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_filterView = new WallpaperFilterView([this] { performSearch(); }, this);
    m_filterView->setSearchText(m_state->searchText);
    m_filterView->setSelectedCategory(m_state->category);
    m_filterView->setSelectedOrientation(m_state->orientation);
    m_filterView->setSelectedType(m_state->type);
    auto* filterBox = new QVBoxLayout;
    filterBox->setContentsMargins(FilterPaddingX, FilterPaddingTop, FilterPaddingX, 0);
    filterBox->addWidget(m_filterView);
    root->addLayout(filterBox);

    connect(m_filterView, &WallpaperFilterView::selectedCategoryChanged, this, [this](WallpaperCategory category) {
        if (category == m_state->category)
            return;
        m_state->category = category;
        qCDebug(lcScreens).noquote() << QStringLiteral("Category chosen: %1").arg(category.rawValue());
        performSearch();
    });
    connect(m_filterView, &WallpaperFilterView::selectedOrientationChanged, this,
            [this](WallpaperOrientation orientation) {
                if (orientation == m_state->orientation)
                    return;
                m_state->orientation = orientation;
                qCDebug(lcScreens).noquote() << QStringLiteral("Orientation chosen: %1").arg(orientation.rawValue());
                updateGrid();
                performSearch();
            });
    connect(m_filterView, &WallpaperFilterView::selectedTypeChanged, this, [this](WallpaperType type) {
        if (type == m_state->type)
            return;
        m_state->type = type;
        qCDebug(lcScreens).noquote() << QStringLiteral("Media type chosen: %1").arg(type.rawValue());
        performSearch();
    });
    connect(m_filterView, &WallpaperFilterView::searchTextChanged, this, [this](const QString& text) {
        if (text == m_state->searchText)
            return;
        m_state->searchText = text;
        qCDebug(lcScreens).noquote() << QStringLiteral("Search text typed: %1").arg(text);
        // One search once the typing pauses: each keystroke puts off the one before.
        m_textSearch.cancel();
        m_textSearch = runLater(TextSearchDelay, [this] { performSearch(); });
    });

    m_resultsArea = new QWidget(this);
    m_resultsArea->setObjectName(QStringLiteral("wallpapersResults"));
    m_resultsArea->setAttribute(Qt::WA_TranslucentBackground);
    m_resultsArea->installEventFilter(this);
    auto* results = new QVBoxLayout(m_resultsArea);
    results->setContentsMargins(0, 0, 0, 0);
    results->setSpacing(0);
    root->addWidget(m_resultsArea, 1);

    // The page's background shows through the scrolling area.
    m_scrollArea = makeClearScrollArea(QStringLiteral("wallpapersScroll"), m_resultsArea);
    m_scrollArea->viewport()->installEventFilter(this);
    nameScrollBars(m_scrollArea, MenuItems::title(MenuItem::wallpapers));
    m_gridView = new WallpaperGridView(m_services);
    connect(m_gridView, &WallpaperGridView::previewRequested, this, &WallpapersView::openPreview);
    setClearContent(m_scrollArea, m_gridView);
    results->addWidget(m_scrollArea, 1);
    QScrollBar* scrollBar = m_scrollArea->verticalScrollBar();
    connect(scrollBar, &QScrollBar::valueChanged, this, &WallpapersView::handleScrollValue);
    // A new range (the panel above collapsed or expanded, new results) may move the
    // value back into range right away; that move is not the user's scrolling.
    connect(scrollBar, &QScrollBar::rangeChanged, this, [this] {
        m_scrollRangeChanging = true;
        QTimer::singleShot(0, this, [this] { m_scrollRangeChanging = false; });
        restoreScroll();
    });

    m_paginationBar = new QWidget(m_resultsArea);
    m_paginationBar->setObjectName(QStringLiteral("wallpapersPagination"));
    auto* bar = new QVBoxLayout(m_paginationBar);
    bar->setContentsMargins(PaginationPaddingX, 0, PaginationPaddingX, PaginationPaddingBottom);
    bar->setSpacing(12);
    m_pagination = new PaginationView(
        1, 0, PerPage, [this](qint64 page) { loadPage(page); }, QString(), m_paginationBar);
    bar->addWidget(m_pagination); // the whole width: the page information sits at its trailing end
    m_paginationBar->hide();
    results->addWidget(m_paginationBar);
    // The window's notice card sits in the bottom corner: the navigator rises above it.
    m_paginationClearance = new BottomBarNoticeClearance(m_paginationBar, bar, PaginationPaddingBottom);

    m_loadingOverlay = new WallpapersLoadingOverlay(this);
}

void WallpapersView::connectCatalogue()
{
    PexelsAPIService* catalogue = &m_services.catalogue;
    connect(catalogue, &PexelsAPIService::wallpapersChanged, this, [this] {
        updateResults();
        const QList<WallpaperItem> items = m_services.catalogue.wallpapers();
        if (items.isEmpty())
            return;
        // Fetch thumbnails ahead of the cards, a few at a time.
        runLater(PreloadDelay, [this, items] { m_services.thumbnails.preloadThumbnails(items, PreloadConcurrency); });
    });
    connect(catalogue, &PexelsAPIService::isLoadingChanged, this, [this] {
        updateLoading();
        updateStatusOverlay();
    });
    connect(catalogue, &PexelsAPIService::errorMessageChanged, this, [this] { updateStatusOverlay(); });
    connect(catalogue, &PexelsAPIService::searchFinished, this, [this] {
        m_searchEnded = true;
        updateStatusOverlay();
        // A search the person made in the filters is answered with what it found,
        // once the catalogue has told all of it.
        if (filterHoldsFocus())
            QTimer::singleShot(0, this, [this] { announceSearchResults(); });
    });
    connect(catalogue, &PexelsAPIService::currentPageChanged, this, [this] { updatePagination(); });
    connect(catalogue, &PexelsAPIService::totalResultsChanged, this, [this] { updatePagination(); });
}

void WallpapersView::performSearch()
{
    logSearch(1);
    search(1);
}

void WallpapersView::logSearch(qint64 page) const
{
    qCInfo(lcScreens).noquote() << QStringLiteral(
                                       "Search issued: query: %1, category: %2, orientation: %3, type: %4, page: %5")
                                       .arg(searchQuery(m_state->searchText), m_state->category.rawValue(),
                                            m_state->orientation.rawValue(), m_state->type.rawValue())
                                       .arg(page);
}

void WallpapersView::loadPage(qint64 page)
{
    const QWidget* focus = QApplication::focusWidget();
    m_pageFocusPending = focus && m_pagination->isAncestorOf(focus);
    search(page);
}

void WallpapersView::search(qint64 page)
{
    // A search sent now makes the one waiting for the typing to pause needless.
    m_textSearch.cancel();
    m_state->page = page;
    m_searchedText = m_state->searchText;
    m_services.catalogue.searchWallpapers(searchQuery(m_state->searchText), m_state->category, m_state->orientation,
                                          m_state->type, page, PerPage);
}

void WallpapersView::handleScrollOffset(qreal offset)
{
    const qreal diff = offset - m_lastScrollOffset;
    // Small movements add up until they pass the distance.
    if (std::abs(diff) <= ScrollCollapseDistance)
        return;
    setShouldCollapseFilter(diff < 0);
    m_lastScrollOffset = offset;
}

bool WallpapersView::filterHoldsFocus() const
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && m_filterView->isAncestorOf(focus);
}

void WallpapersView::setShouldCollapseFilter(bool collapse)
{
    // The panel never folds away under the focus.
    if (collapse && filterHoldsFocus())
        collapse = false;
    m_shouldCollapseFilter = collapse;
    m_filterView->setShouldCollapse(collapse);
}

void WallpapersView::restoreScroll()
{
    QScrollBar* bar = m_scrollArea->verticalScrollBar();
    // Until the grid is as tall again as it was.
    if (!m_scrollRestorePending || bar->maximum() < m_state->scrollValue)
        return;
    m_scrollRestorePending = false;
    bar->setValue(m_state->scrollValue);
}

void WallpapersView::handleScrollValue(int value)
{
    // The person scrolled before the kept place could be reached: theirs counts.
    if (m_scrollRestorePending && !m_scrollRangeChanging)
        m_scrollRestorePending = false;
    // Only a page on screen records its place: one not shown yet, or on its way out, does not.
    if (!m_scrollRestorePending && isVisibleTo(window()))
        m_state->scrollValue = value;
    const int moved = value - m_scrollValue;
    m_scrollValue = value;
    if (m_scrollRangeChanging)
        m_lastScrollOffset -= moved; // keep what the user scrolled so far, count none of this
    else
        reportScrollOffset();
}

void WallpapersView::reportScrollOffset()
{
    handleScrollOffset(m_gridView->mapTo(window(), QPoint(0, 0)).y());
}

bool WallpapersView::isPaginationShown() const
{
    return !m_paginationBar->isHidden();
}

void WallpapersView::setAvailableWidth(qreal width)
{
    if (qFuzzyCompare(width + 1, m_availableWidth + 1))
        return;
    m_availableWidth = width;
    updateGrid();
}

void WallpapersView::updateGrid()
{
    m_gridView->setGridValues(m_state->orientation, m_availableWidth, gridColumnCount());
}

void WallpapersView::updateResults()
{
    QList<WallpaperItem> items = m_services.catalogue.wallpapers();
    const QList<WallpaperItem> shown = m_gridView->wallpapers();
    // The page on show searched again (on coming back to it) brings the same items in
    // another order: they stay where they were.
    if (!shown.isEmpty() && sameWallpaperSet(items, shown))
        items = wallpapersInOrderOf(items, shown);
    const bool newList = itemIds(items) != itemIds(shown);
    m_gridView->setWallpapers(items);
    // A new page of results starts at its top (and the panel opens again). The first
    // cards of a page built anew are those it showed before: its place is kept.
    if (newList && !shown.isEmpty())
        m_scrollRestorePending = false;
    if (newList && !m_scrollRestorePending) {
        m_scrollRangeChanging = false;
        m_scrollArea->verticalScrollBar()->setValue(0);
    }
    // The keyboard goes on with the new page, from its first card, and a screen
    // reader hears which page it is. The grid takes the focus before the pager is
    // built anew, so that the pressed button going passes it to no other control.
    const bool focusNewPage = newList && m_pageFocusPending && !items.isEmpty();
    if (focusNewPage) {
        m_pageFocusPending = false;
        m_gridView->setFocus(Qt::OtherFocusReason);
    }
    updateStatusOverlay();
    updatePagination();
    if (focusNewPage) {
        // Once the catalogue has told all of the new page (its number comes after its items).
        QTimer::singleShot(0, this, [this] {
            Announcement::announce(m_gridView,
                                   PaginationView::pageInfoText(m_pagination->currentPage(), m_pagination->lastPage(),
                                                                m_pagination->totalResults()));
        });
    }
}

void WallpapersView::announceSearchResults()
{
    const PexelsAPIService& catalogue = m_services.catalogue;
    if (catalogue.isLoading() || catalogue.errorMessage())
        return; // a newer search runs, or the error is told where it shows
    if (m_emptyView)
        Announcement::announce(this, m_emptyView->title());
    else if (!catalogue.wallpapers().isEmpty())
        Announcement::announce(this,
                               PaginationView::pageInfoText(m_pagination->currentPage(), m_pagination->lastPage(),
                                                            m_pagination->totalResults()));
}

void WallpapersView::updateStatusOverlay()
{
    const PexelsAPIService& catalogue = m_services.catalogue;
    const std::optional<QString> error = catalogue.errorMessage();
    const bool empty = catalogue.wallpapers().isEmpty() && !catalogue.isLoading();

    // A card may be the one whose button is being clicked: it goes once that is delivered.
    const auto dismiss = [](auto& card) {
        if (!card)
            return;
        card->hide();
        card->deleteLater();
        card = nullptr;
    };
    if (error) {
        m_pageFocusPending = false;
        dismiss(m_emptyView);
        if (!m_errorView || m_shownError != *error) {
            dismiss(m_errorView);
            // Without a key no search is sent: the card leads to the settings row where one is entered.
            std::function<void()> openKeySettings;
            if (catalogue.apiKey().trimmed().isEmpty())
                openKeySettings = [this] { openApiKeySettings(); };
            m_errorView = new ErrorView(
                *error, [this] { performSearch(); }, std::move(openKeySettings), m_resultsArea);
            m_errorView->setObjectName(QStringLiteral("wallpapersError"));
            m_shownError = *error;
            m_errorView->show();
        }
    } else {
        dismiss(m_errorView);
        m_shownError.clear();
        if (empty && !m_emptyView) {
            m_emptyView = new EmptyStateView(m_resultsArea);
            m_emptyView->setObjectName(QStringLiteral("wallpapersEmpty"));
            m_emptyView->show();
        } else if (!empty && m_emptyView) {
            dismiss(m_emptyView);
        }
        // Until a search has come back the page waits; after that, nothing was found.
        if (m_emptyView) {
            if (m_searchEnded)
                m_emptyView->showNoResults(m_searchedText);
            else
                m_emptyView->showWaiting();
        }
    }
    positionOverlays();
}

void WallpapersView::openApiKeySettings()
{
    // Showing another page may end this one: what is needed is taken first.
    PageContext& context = m_context;
    context.showPage(MenuItem::settings);
    emit context.routes().revealSettingsRow(QStringLiteral("PexelsApiKeySetting"));
}

void WallpapersView::updatePagination()
{
    const PexelsAPIService& catalogue = m_services.catalogue;
    m_pagination->setValues(catalogue.currentPage(), catalogue.totalResults(), PerPage);
    m_paginationBar->setVisible(!catalogue.wallpapers().isEmpty() && catalogue.totalResults() >= 1);
}

void WallpapersView::updateLoading()
{
    m_loadingOverlay->setLoading(m_services.catalogue.isLoading());
    positionOverlays();
}

void WallpapersView::positionOverlays()
{
    const auto centre = [](QWidget* widget, const QRect& room) {
        const QSize size = widget->sizeHint().boundedTo(room.size());
        widget->setGeometry(QRect(room.center() - QPoint(size.width() / 2, size.height() / 2), size));
        widget->raise();
    };
    for (QWidget* card : {static_cast<QWidget*>(m_errorView.data()), static_cast<QWidget*>(m_emptyView.data())}) {
        if (card)
            centre(card, m_resultsArea->rect());
    }
    centre(m_loadingOverlay, rect());
}

void WallpapersView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    setAvailableWidth(m_scrollArea->viewport()->width());
    reportScrollOffset();
    positionOverlays();
    restoreScroll();
    // The page shown before, searched again: at first page 1, after a visit
    // elsewhere or a new language the page the person had reached.
    runLater(FirstSearchDelay, [this] {
        logSearch(m_state->page);
        search(m_state->page);
    });
    runLater(ScrollStylingDelay, [] { styleKeyWindowScrollViews(); });
}

TaskHandle WallpapersView::runLater(std::chrono::milliseconds delay, std::function<void()> task)
{
    return m_services.scheduler.runLater(delay, this, std::move(task));
}

void WallpapersView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    positionOverlays();
}

bool WallpapersView::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_scrollArea || !m_loadingOverlay)
        return QWidget::eventFilter(watched, event);
    if (watched == m_scrollArea->viewport() && event->type() == QEvent::Resize) {
        setAvailableWidth(m_scrollArea->viewport()->width());
    } else if (watched == m_resultsArea) {
        if (event->type() == QEvent::Resize)
            positionOverlays();
        else if (event->type() == QEvent::Move) {
            // The panel above grew or shrank: the grid moved, but nobody scrolled.
            const auto* move = static_cast<QMoveEvent*>(event);
            m_lastScrollOffset += move->pos().y() - move->oldPos().y();
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace muralis
