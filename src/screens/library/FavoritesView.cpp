#include "screens/library/FavoritesView.h"

#include "app/AppServices.h"
#include "app/GradientAnimationBackground.h"
#include "app/PageContext.h"
#include "app/components/Labels.h"
#include "app/components/Palette.h"
#include "app/components/ScrollViewStyling.h"
#include "app/components/SymbolView.h"
#include "catalog/DataManager.h"
#include "core/LocalizationManager.h"
#include "screens/browse/WallpaperPreviewView.h"
#include "screens/library/FavoriteItemView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace muralis {

namespace {
constexpr qreal kCaptionSize = 11;
constexpr qreal kTitle3Size = 15;
constexpr qreal kEmptySymbolSize = 48;
constexpr int kEmptySpacing = 16;
} // namespace

FavoritesView::FavoritesView(PageContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_services(context.services())
{
    setObjectName(QStringLiteral("favoritesView"));
    setAttribute(Qt::WA_TranslucentBackground);
    buildLayout();
    connect(&m_services.library(), &DataManager::favoriteItemsChanged, this, &FavoritesView::updateFavorites);
    updateFavorites();
}

FavoritesView::~FavoritesView() = default;

QString FavoritesView::text(const char* key) const
{
    return m_services.localization().localizedString(QString::fromLatin1(key));
}

void FavoritesView::buildLayout()
{
    // The gradient fills the page and holds the header and the content: each of
    // its frames repaints what lies on it.
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    m_background = new GradientAnimationBackground(m_services.scheduler(), this);
    m_background->setObjectName(QStringLiteral("favoritesBackground"));
    page->addWidget(m_background);

    auto* column = new QVBoxLayout(m_background);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());

    auto* content = new QWidget(m_background);
    content->setObjectName(QStringLiteral("favoritesContent"));
    content->setAttribute(Qt::WA_TranslucentBackground);
    m_contentStack = new QStackedLayout(content);
    m_emptyState = buildEmptyState();
    m_emptyState->setParent(content);
    m_cards = std::make_unique<CardGrid>(
        QStringLiteral("favoritesScroll"), content,
        CardGrid::Hooks{
            [](const FavoriteItem& favorite) { return favorite.id; },
            [this](const FavoriteItem& favorite) {
                const QString id = favorite.id;
                return new FavoriteItemView(m_services, favorite, [this, id] {
                    for (const FavoriteItem& current : m_services.library().favoriteItems())
                        if (current.id == id) {
                            openPreview(current);
                            return;
                        }
                });
            },
            [](FavoriteItemView* card, const FavoriteItem& favorite) {
                card->setFavoriteItem(favorite);
                return true;
            },
            [this] { return m_cards && m_contentStack->currentWidget() == m_cards->scrollArea(); }},
        GridPaddingY);
    m_contentStack->addWidget(m_emptyState);
    m_contentStack->addWidget(m_cards->scrollArea());
    column->addWidget(content, 1);
}

QWidget* FavoritesView::buildHeader()
{
    auto* header = new QWidget(m_background);
    header->setObjectName(QStringLiteral("favoritesHeader"));
    header->setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(HeaderPaddingX, HeaderPaddingTop, HeaderPaddingX, HeaderPaddingY);
    row->addStretch(1);
    m_countLabel = makePlainLabel(QString(), Palette::font(kCaptionSize), Palette::secondaryLabel(), header);
    m_countLabel->setObjectName(QStringLiteral("favoritesCount"));
    row->addWidget(m_countLabel, 0, Qt::AlignVCenter);
    return header;
}

QWidget* FavoritesView::buildEmptyState()
{
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("favoritesEmptyState"));
    empty->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(empty);
    column->setSpacing(kEmptySpacing);
    column->addStretch(1);
    column->addWidget(new SymbolView(QStringLiteral("heart"), kEmptySymbolSize, Palette::secondaryLabel(), empty), 0,
                      Qt::AlignHCenter);
    auto* title = makePlainLabel(text("no_favorites_yet"), Palette::font(kTitle3Size), Palette::primaryLabel(), empty);
    title->setObjectName(QStringLiteral("favoritesEmptyTitle"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto* caption = makePlainLabel(text("favorites_will_show_here"), Palette::font(kCaptionSize),
                                   Palette::secondaryLabel(), empty);
    caption->setObjectName(QStringLiteral("favoritesEmptyCaption"));
    caption->setAlignment(Qt::AlignCenter);
    caption->setWordWrap(true);
    column->addWidget(caption);
    column->addStretch(1);
    return empty;
}

QString FavoritesView::countText() const
{
    return L(QStringLiteral("total_items_count"), m_services.library().favoriteItems().size());
}

FavoritesView::Content FavoritesView::content() const
{
    return m_services.library().favoriteItems().isEmpty() ? Content::empty : Content::grid;
}

WallpaperPreviewView* FavoritesView::previewSheet() const
{
    return m_preview.data();
}

QList<FavoriteItemView*> FavoritesView::shownCards() const
{
    return m_cards->shownCards();
}

void FavoritesView::updateFavorites()
{
    m_countLabel->setText(countText());
    updateCards();
    updateContent();
}

void FavoritesView::updateCards()
{
    // One card per favourite, even if the file lists it twice.
    const QList<FavoriteItem> favorites = m_services.library().favoriteItems();
    m_cards->update(favorites, favorites);
}

void FavoritesView::updateContent()
{
    QScrollArea* scrollArea = m_cards->scrollArea();
    const bool wasGrid = m_contentStack->currentWidget() == scrollArea;
    if (content() == Content::empty) {
        m_contentStack->setCurrentWidget(m_emptyState);
        return;
    }
    m_contentStack->setCurrentWidget(scrollArea);
    m_cards->reveal();
    // The scroll view comes on screen: its scrollers get the window's look shortly after.
    if (!wasGrid)
        m_services.scheduler().runLater(ScrollStylingDelay, this, [] { styleKeyWindowScrollViews(); });
}

void FavoritesView::openPreview(const FavoriteItem& favorite)
{
    if (m_preview && !m_preview->isClosed()) {
        m_preview->raise();
        return;
    }
    m_selectedWallpaper = favorite.wallpaperItem();
    auto* sheet = new WallpaperPreviewView(*m_selectedWallpaper, m_services);
    m_preview = sheet;
    connect(sheet, &WallpaperPreviewView::closed, this, [this, sheet] {
        if (m_preview == sheet)
            m_selectedWallpaper.reset();
    });
    m_context.presentSheet(sheet);
}

} // namespace muralis
