/*
 * Builds the downloads page on top of LibraryPage: filter chips in the header, a card grid keyed
 * by record id, and an empty state, and keeps all three in step with the library store. Each
 * change to the store's downloaded items, and each new filter, runs updateEmptyState, updateCards
 * and updateContent in that order. A successful download also makes the cards of that catalogue
 * item reread their picture. Cards report only a record id, and openPreview and askToDelete look
 * that id up in the store again, so they act on the store's current record or on nothing.
 */
#include "screens/library/DownloadsView.h"

#include "app/PageContext.h"
#include "app/PageServices.h"
#include "catalog/DownloadQueue.h"
#include "catalog/LibraryStore.h"
#include "core/LocalizationManager.h"
#include "kit/Announcement.h"
#include "kit/ScrollViewStyling.h"
#include "kit/SymbolView.h"
#include "screens/library/CustomDeleteConfirmationView.h"
#include "screens/library/DownloadedItemPreviewView.h"
#include "screens/library/DownloadedItemView.h"
#include "screens/library/LibraryGridView.h"

#include <QLabel>
#include <QScrollArea>

namespace muralis {

// Starts from a fresh state, whose filter defaults to all.
DownloadsView::DownloadsView(PageContext& context, QWidget* parent)
    : DownloadsView(context, std::make_shared<DownloadsPageState>(), parent)
{}

DownloadsView::DownloadsView(PageContext& context, std::shared_ptr<DownloadsPageState> state, QWidget* parent)
    : LibraryPage(context, state, parent)
    , m_state(std::move(state))
    , m_deletion(LibraryServices::from(m_services), this)
{
    setObjectName(QStringLiteral("downloadsView"));
    buildSkeleton(this,
                  {.name = QStringLiteral("downloads"),
                   .headerPaddingBottom = HeaderPaddingY,
                   .emptyState = {.symbol = QStringLiteral("arrow.down.circle"),
                                  .titleKey = QStringLiteral("no_downloads"),
                                  .captionKey = QStringLiteral("downloads_will_show_here")}});
    // Keys follow the order of allCases, so a chip's index is its filter's index there; the
    // initial chip and the tap callback both rely on this to map between the two.
    QStringList keys;
    for (DownloadFilter filter : DownloadFilters::allCases())
        keys << DownloadFilters::rawValue(filter);
    addFilterChips(keys, ChipType::download, int(DownloadFilters::allCases().indexOf(m_state->filter)),
                   [this](int index) { setSelectedFilter(DownloadFilters::allCases().at(index)); });

    // Keying by record id lets a record keep its card across store changes; refresh hands the
    // existing card the store's newer record instead of building a new card.
    m_cards = placeCardGrid<CardGrid>(QStringLiteral("downloadsScroll"),
                                      {.key = [](const DownloadedItem& item) { return item.id; },
                                       .make =
                                           [this](const DownloadedItem& item) {
                                               // Only the id is captured, so a tap later finds the
                                               // store's current record, or none if it was deleted
                                               // in between.
                                               const QString id = item.id;
                                               return new DownloadedItemView(
                                                   cardServices(), item, [this, id] { openPreview(id); },
                                                   [this, id] { askToDelete(id); });
                                           },
                                       .refresh =
                                           [](DownloadedItemView* card, const DownloadedItem& item) {
                                               card->setItem(item);
                                               return true;
                                           }});
    // The scroll bars are named after the grid's accessible name, so this name has to be set
    // first.
    m_cards->gridView()->setAccessibleName(L(QStringLiteral("downloads")));
    nameScrollBars(m_cards->scrollArea(), m_cards->gridView()->accessibleName());

    connect(&m_services.library(), &LibraryStore::downloadedItemsChanged, this, [this] {
        updateEmptyState();
        updateCards();
        updateContent();
        // The flow gets a test of whether a record is still in the store; only when it reports the
        // confirmed deletion as done is the deletion announced.
        if (m_deletion.confirmedDeletionDone(
                [this](const DownloadedItem& item) { return record(item.id).has_value(); }))
            Announcement::announce(this, L(QStringLiteral("wallpaper_deleted")));
    });
    // A finished download may have put a new file under an unchanged record:
    // that one card reads its picture again.
    connect(&m_services.downloads(), &DownloadQueue::downloadFinished, this, [this](const DownloadOutcome& outcome) {
        if (!outcome.success)
            return;
        // Cards are matched by the catalogue item's id, which the outcome carries, not by record
        // id; every card of that item reloads.
        for (DownloadedItemView* card : m_cards->allCards())
            if (card->item().wallpaper.id == outcome.item.id)
                card->reload();
    });
    // The initial fill runs the same sequence as a store change.
    updateEmptyState();
    updateCards();
    updateContent();
}

DownloadsView::~DownloadsView() = default;

QList<DownloadedItem> DownloadsView::filteredItems() const
{
    // Recomputed from the store on each call; content() and updateCards each filter afresh.
    return DownloadFilters::filtered(m_services.library().downloadedItems(), m_state->filter);
}

DownloadsView::Content DownloadsView::content() const
{
    // Empty whenever the filter keeps nothing, even if the store holds items of another type.
    return filteredItems().isEmpty() ? Content::empty : Content::grid;
}

void DownloadsView::setSelectedFilter(DownloadFilter filter)
{
    if (filter == m_state->filter)
        return;
    m_state->filter = filter;
    // Keeps the chip row in step when the filter is set from code rather than by tapping a chip.
    selectChip(int(DownloadFilters::allCases().indexOf(filter)));
    updateEmptyState();
    updateCards();
    updateContent();
}

// A linear scan in store order that returns the first match; it gives nullopt once the record has
// been deleted.
std::optional<DownloadedItem> DownloadsView::record(const QString& recordId) const
{
    for (const DownloadedItem& item : m_services.library().downloadedItems())
        if (item.id == recordId)
            return item;
    return std::nullopt;
}

void DownloadsView::updateCards()
{
    // Every record has its card; the selected filter picks those on show.
    m_cards->update(m_services.library().downloadedItems(), filteredItems());
}

void DownloadsView::updateEmptyState()
{
    // Empty because the file could not be read: the page says so.
    emptyCaption()->setText(L(m_services.library().downloadsUnreadable() ? QStringLiteral("list_unreadable")
                                                                         : QStringLiteral("downloads_will_show_here")));
    // With no filter, the generic symbol and title are shown; the caption set above applies in
    // every case.
    if (m_state->filter == DownloadFilter::all) {
        emptySymbol()->setSymbol(QStringLiteral("arrow.down.circle"));
        emptyTitle()->setText(L(QStringLiteral("no_downloads")));
        return;
    }
    // The images filter shows the photo symbol, and any other filter shows the video symbol.
    emptySymbol()->setSymbol(m_state->filter == DownloadFilter::images ? QStringLiteral("photo")
                                                                       : QStringLiteral("video"));
    QString title = L(QStringLiteral("no_downloads_type"));
    // With the images filter, for example, {type} in the localized title becomes the localized
    // name of that filter's raw value.
    title.replace(QStringLiteral("{type}"), L(DownloadFilters::rawValue(m_state->filter)));
    emptyTitle()->setText(title);
}

void DownloadsView::openPreview(const QString& recordId)
{
    const std::optional<DownloadedItem> item = record(recordId);
    // An unknown id does nothing, and only one sheet opens at a time: m_preview is a QPointer, so
    // it clears when the sheet is destroyed and lets the next one open.
    if (!item || m_preview)
        return;
    m_selectedItem = item;
    auto* sheet = new DownloadedItemPreviewView(LibraryServices::from(m_services), *item);
    m_preview = sheet;
    // Ties selectedItem() to the sheet's lifetime.
    connect(sheet, &QObject::destroyed, this, [this] { m_selectedItem.reset(); });
    m_context.presentSheet(sheet);
}

void DownloadsView::askToDelete(const QString& recordId)
{
    // A vanished record reaches the flow as nullopt.
    m_deletion.ask(record(recordId));
}

CustomDeleteConfirmationView* DownloadsView::deleteConfirmation() const
{
    return m_deletion.dialog();
}

DownloadedItemPreviewView* DownloadsView::previewSheet() const
{
    // Null once the sheet has been destroyed.
    return m_preview.data();
}

QList<DownloadedItemView*> DownloadsView::shownCards() const
{
    return m_cards->shownCards();
}

} // namespace muralis
