#include "screens/library/DownloadsView.h"

#include "app/AppServices.h"
#include "app/PageContext.h"
#include "app/components/FilterChip.h"
#include "app/components/Labels.h"
#include "app/components/Palette.h"
#include "app/components/ScrollViewStyling.h"
#include "app/components/SymbolView.h"
#include "catalog/DataManager.h"
#include "core/LocalizationManager.h"
#include "core/NotificationNames.h"
#include "platform/NotificationCenter.h"
#include "screens/library/CustomDeleteConfirmationView.h"
#include "screens/library/DownloadedItemPreviewView.h"
#include "screens/library/DownloadedItemView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace muralis {

namespace {
constexpr qreal kEmptySymbolSize = 48;
constexpr qreal kEmptyTitleSize = 15;
constexpr qreal kEmptyCaptionSize = 11;
constexpr int kEmptySpacing = 16;
} // namespace

DownloadsView::DownloadsView(PageContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_services(context.services())
    , m_deletion(m_services, this)
{
    setObjectName(QStringLiteral("downloadsView"));
    setAttribute(Qt::WA_TranslucentBackground);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());

    auto* content = new QWidget(this);
    content->setAttribute(Qt::WA_TranslucentBackground);
    m_contentStack = new QStackedLayout(content);
    m_emptyState = buildEmptyState();
    m_emptyState->setParent(content);
    m_cards = std::make_unique<CardGrid>(
        QStringLiteral("downloadsScroll"), content,
        CardGrid::Hooks{
            [](const DownloadedItem& item) { return item.id; },
            [this](const DownloadedItem& item) {
                const QString id = item.id;
                return new DownloadedItemView(m_services, item, [this, id] { openPreview(id); },
                                              [this, id] { askToDelete(id); });
            },
            [](DownloadedItemView* card, const DownloadedItem& item) {
                card->setItem(item);
                return true;
            },
            [this] { return this->content() == Content::grid; }});
    m_contentStack->addWidget(m_emptyState);
    m_contentStack->addWidget(m_cards->scrollArea());
    column->addWidget(content, 1);

    DataManager& library = m_services.library();
    connect(&library, &DataManager::downloadedItemsChanged, this, [this] {
        updateCards();
        updateContent();
    });
    // A finished download may have put a new file under an unchanged record:
    // that one card reads its picture again.
    m_services.center().addObserver(NotificationNames::wallpaperDownloadCompleted, this, [this](const Notification& n) {
        if (!n.userInfo.value(UserInfoKeys::success).toBool())
            return;
        const QString itemId = n.userInfo.value(UserInfoKeys::wallpaper).value<WallpaperItem>().id;
        for (DownloadedItemView* card : m_cards->allCards())
            if (card->item().originalId == itemId)
                card->reload();
    });
    updateCards();
    updateContent();
}

DownloadsView::~DownloadsView() = default;

QString DownloadsView::text(const QString& key) const
{
    return m_services.localization().localizedString(key);
}

QWidget* DownloadsView::buildHeader()
{
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("downloadsHeader"));
    header->setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(HeaderPaddingX, HeaderPaddingTop, HeaderPaddingX, HeaderPaddingY);
    row->addStretch(1);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(ChipSpacing - 2 * FilterChip::OuterX);
    for (DownloadFilter filter : DownloadFilters::allCases()) {
        const QString raw = DownloadFilters::rawValue(filter);
        auto* chip = new FilterChip(text(raw), filter == m_selectedFilter, ChipType::download,
                                    [this, filter] { setSelectedFilter(filter); }, header);
        chip->setObjectName(QStringLiteral("chip_") + raw);
        m_chips.append(chip);
        chips->addWidget(chip);
    }
    row->addLayout(chips);
    return header;
}

QWidget* DownloadsView::buildEmptyState()
{
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("downloadsEmptyState"));
    empty->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(empty);
    column->setSpacing(kEmptySpacing);
    column->addStretch(1);
    m_emptySymbol = new SymbolView(QStringLiteral("arrow.down.circle"), kEmptySymbolSize, Palette::secondaryLabel(), empty);
    column->addWidget(m_emptySymbol, 0, Qt::AlignHCenter);
    m_emptyTitle = makePlainLabel(QString(), Palette::font(kEmptyTitleSize), Palette::primaryLabel(), empty);
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    column->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
    m_emptySubtitle = makePlainLabel(QString(), Palette::font(kEmptyCaptionSize), Palette::secondaryLabel(), empty);
    m_emptySubtitle->setAlignment(Qt::AlignCenter);
    column->addWidget(m_emptySubtitle, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return empty;
}

QList<DownloadedItem> DownloadsView::filteredItems() const
{
    return DownloadFilters::filtered(m_services.library().downloadedItems(), m_selectedFilter);
}

DownloadsView::Content DownloadsView::content() const
{
    return filteredItems().isEmpty() ? Content::empty : Content::grid;
}

void DownloadsView::setSelectedFilter(DownloadFilter filter)
{
    if (filter == m_selectedFilter)
        return;
    m_selectedFilter = filter;
    const QList<DownloadFilter> filters = DownloadFilters::allCases();
    for (int i = 0; i < m_chips.size() && i < filters.size(); ++i)
        m_chips.at(i)->setSelected(filters.at(i) == filter);
    updateCards();
    updateContent();
}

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

CustomDeleteConfirmationView* DownloadsView::deleteConfirmation() const
{
    return m_deletion.dialog();
}

DownloadedItemPreviewView* DownloadsView::previewSheet() const
{
    return m_preview.data();
}

QList<DownloadedItemView*> DownloadsView::shownCards() const
{
    return m_cards->shownCards();
}

void DownloadsView::updateContent()
{
    updateEmptyState();
    const bool grid = content() == Content::grid;
    m_contentStack->setCurrentWidget(grid ? static_cast<QWidget*>(m_cards->scrollArea()) : m_emptyState);
    if (!grid) {
        m_gridOnScreen = false;
        return;
    }
    m_cards->reveal();
    if (isVisible() && !m_gridOnScreen) {
        m_gridOnScreen = true;
        scheduleScrollViewStyling();
    }
}

void DownloadsView::updateEmptyState()
{
    switch (m_selectedFilter) {
    case DownloadFilter::all:
        m_emptySymbol->setSymbol(QStringLiteral("arrow.down.circle"));
        m_emptyTitle->setText(text(QStringLiteral("no_downloads")));
        break;
    case DownloadFilter::images:
    case DownloadFilter::videos: {
        m_emptySymbol->setSymbol(m_selectedFilter == DownloadFilter::images ? QStringLiteral("photo")
                                                                            : QStringLiteral("video"));
        QString title = text(QStringLiteral("no_downloads_type"));
        title.replace(QStringLiteral("{type}"), text(DownloadFilters::rawValue(m_selectedFilter)));
        m_emptyTitle->setText(title);
        break;
    }
    }
    m_emptySubtitle->setText(text(QStringLiteral("downloads_will_show_here")));
}

void DownloadsView::scheduleScrollViewStyling()
{
    m_services.scheduler().runLater(ScrollStylingDelay, this, [] { styleKeyWindowScrollViews(); });
}

void DownloadsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    m_gridOnScreen = false;
    updateContent();
}

void DownloadsView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_gridOnScreen = false;
}

void DownloadsView::openPreview(const QString& recordId)
{
    const std::optional<DownloadedItem> item = record(recordId);
    if (!item || m_preview)
        return;
    m_selectedItem = item;
    auto* sheet = new DownloadedItemPreviewView(m_services, *item);
    m_preview = sheet;
    connect(sheet, &QObject::destroyed, this, [this] { m_selectedItem.reset(); });
    m_context.presentSheet(sheet);
}

void DownloadsView::askToDelete(const QString& recordId)
{
    m_deletion.ask(record(recordId));
}

} // namespace muralis
