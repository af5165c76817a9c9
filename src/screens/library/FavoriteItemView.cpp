#include "screens/library/FavoriteItemView.h"

#include "app/AppServices.h"
#include "app/components/ActivitySpinner.h"
#include "app/components/Painting.h"
#include "app/components/Palette.h"
#include "app/components/SymbolIcon.h"
#include "catalog/CacheManager.h"
#include "catalog/ShownTitle.h"
#include "platform/Scheduler.h"
#include "screens/library/LibraryActions.h"
#include "screens/library/LibraryText.h"
#include "screens/library/LibraryThumbnails.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>
#include <QShowEvent>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace muralis {

namespace {

constexpr qreal kCaptionSize = 11;
constexpr qreal kCaption2Size = 10;
constexpr qreal kTitle2Size = 17;

LibraryCard::Look favoriteLook()
{
    LibraryCard::Look look;
    look.hoverScale = FavoriteItemView::HoverScale;
    look.restingShadowOpacity = 0.1;
    look.hoveredShadowOpacity = 0.2;
    look.restingShadowRadius = 5;
    look.hoveredShadowRadius = 10;
    look.restingShadowOffsetY = 2;
    look.hoveredShadowOffsetY = 5;
    look.easeDurationMs = FavoriteItemView::HoverDurationMs;
    look.hasDeleteButton = false;
    return look;
}

// An address the card asks for at all: a whole URL with a scheme and a host.
bool isUsableAddress(const QString& text)
{
    if (text.trimmed().isEmpty())
        return false;
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.isRelative() && !url.host().isEmpty();
}

} // namespace

FavoriteItemView::FavoriteItemView(AppServices& services, const FavoriteItem& favoriteItem, std::function<void()> onTap,
                                   QWidget* parent)
    : LibraryCard(favoriteLook(), {}, parent)
    , m_services(services)
    , m_favoriteItem(favoriteItem)
    , m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("favoriteCard_") + favoriteItem.id);
    m_spinner = new ActivitySpinner(this);
    m_spinner->setColor(white(0.8));
    m_spinner->setScale(SpinnerScale);
    layoutOnCard();
}

void FavoriteItemView::setFavoriteItem(const FavoriteItem& favoriteItem)
{
    const bool samePicture = favoriteItem.originalId == m_favoriteItem.originalId
        && favoriteItem.thumbnailUrl == m_favoriteItem.thumbnailUrl;
    m_favoriteItem = favoriteItem;
    if (!samePicture) {
        ++m_generation;
        m_source = QImage();
        m_thumbnailImage = QImage();
        m_thumbnailLoading = false;
        m_thumbnailFailed = false;
        m_spinner->show();
        if (m_wantsThumbnail)
            loadThumbnail();
    }
    update();
}

bool FavoriteItemView::isSpinnerShown() const
{
    return m_spinner->isVisibleTo(this);
}

QRectF FavoriteItemView::videoMarkRect(const QRectF& card)
{
    return QRectF(card.right() - VideoMarkPadding - VideoMarkDiameter, card.top() + VideoMarkPadding,
                  VideoMarkDiameter, VideoMarkDiameter);
}

QRectF FavoriteItemView::favoriteMarkRect(const QRectF& card)
{
    return QRectF(card.left() + FavoriteMarkPadding, card.top() + FavoriteMarkPadding, FavoriteMarkDiameter,
                  FavoriteMarkDiameter);
}

void FavoriteItemView::showEvent(QShowEvent* event)
{
    LibraryCard::showEvent(event);
    if (!event->spontaneous() && loadsWhenShown())
        loadThumbnail();
}

void FavoriteItemView::appearOnScreen()
{
    loadThumbnail();
}

void FavoriteItemView::loadThumbnail()
{
    // Once asked for, a card keeps its answer: a failed address is not asked
    // again while the card lives (the page asks afresh on the next visit).
    m_wantsThumbnail = true;
    if (m_thumbnailLoading || !m_source.isNull() || m_thumbnailFailed)
        return;
    if (!isUsableAddress(m_favoriteItem.thumbnailUrl))
        return;   // the spinner stays
    m_thumbnailLoading = true;
    const int generation = m_generation;
    m_services.cache().loadThumbnail(m_favoriteItem.wallpaperItem(), this, [this, generation](QImage image) {
        if (generation != m_generation)
            return;
        m_thumbnailLoading = false;
        if (image.isNull()) {
            m_thumbnailFailed = true;
            return;
        }
        m_source = image;
        showThumbnail(image);
    });
}

void FavoriteItemView::showThumbnail(const QImage& source)
{
    const QSize size = thumbnailPixelSize();
    const int generation = m_generation;
    m_services.scheduler().runInBackground(
        this, [source, size] { return Painting::coverImage(source, size); },
        [this, generation, size](QImage image) {
            if (generation != m_generation || size != thumbnailPixelSize())
                return;   // a newer record or size is on its way
            m_thumbnailImage = image;
            m_spinner->setVisible(m_thumbnailImage.isNull());
            update();
        });
}

void FavoriteItemView::resizeEvent(QResizeEvent* event)
{
    LibraryCard::resizeEvent(event);
    if (!m_source.isNull() && m_thumbnailImage.size() != thumbnailPixelSize())
        showThumbnail(m_source);
}

void FavoriteItemView::layoutOnCard()
{
    if (!m_spinner)
        return;
    const QRectF card = cardRect();
    const QSize spinner = m_spinner->sizeHint();
    m_spinner->setGeometry(
        shownChildRect(card.center() - QPointF(spinner.width() / 2.0, spinner.height() / 2.0), spinner));
}

void FavoriteItemView::handleTap()
{
    if (m_onTap)
        m_onTap();
}

void FavoriteItemView::paintFace(QPainter& painter, const QRectF& card)
{
    painter.fillRect(card, black(0.8));
    if (!m_thumbnailImage.isNull())
        paintFilled(painter, card, m_thumbnailImage);
    else
        painter.fillRect(card, Palette::withOpacity(Palette::gray(), 0.3));

    painter.save();
    painter.setPen(Qt::NoPen);
    if (m_favoriteItem.isVideo) {
        const QRectF mark = videoMarkRect(card);
        painter.setBrush(black(0.5));
        painter.drawEllipse(mark);
        SymbolIcon::paint(painter, mark, QStringLiteral("play.circle.fill"), kTitle2Size, Qt::white);
    }
    const QRectF heart = favoriteMarkRect(card);
    painter.setBrush(white(0.9));
    painter.drawEllipse(heart);
    SymbolIcon::paint(painter, heart, QStringLiteral("heart.fill"), kCaptionSize, Palette::red());
    painter.restore();

    if (hover() > 0.01)
        paintHoverPanel(painter, card);
}

QRectF FavoriteItemView::panelRect(const QRectF& card) const
{
    const QFont altFont = Palette::font(kCaptionSize, QFont::Medium);
    const QFont sizeFont = Palette::font(kCaption2Size);
    const qreal textWidth = card.width() - 2 * PanelPadding;
    const QString title = shownTitle(m_services.localization(), m_favoriteItem);
    const qreal textHeight = LibraryText::height(title, altFont, textWidth, AltLines) + PanelTextSpacing
        + QFontMetricsF(sizeFont).height();
    const qreal height = textHeight + 2 * PanelPadding;
    return QRectF(card.left(), card.bottom() - height, card.width(), height);
}

void FavoriteItemView::paintHoverPanel(QPainter& painter, const QRectF& card)
{
    painter.save();
    painter.setOpacity(std::clamp(hover(), 0.0, 1.0));
    const QRectF panel = panelRect(card);
    QLinearGradient fade(panel.topLeft(), panel.bottomLeft());
    fade.setColorAt(0.0, black(0.0));
    fade.setColorAt(1.0, black(0.7));
    painter.fillRect(panel, fade);

    const QRectF row = panel.adjusted(PanelPadding, PanelPadding, -PanelPadding, -PanelPadding);
    const QFont altFont = Palette::font(kCaptionSize, QFont::Medium);
    const QFont sizeFont = Palette::font(kCaption2Size);
    const QString title = shownTitle(m_services.localization(), m_favoriteItem);
    const qreal altHeight = LibraryText::height(title, altFont, row.width(), AltLines);
    painter.setPen(Qt::white);
    LibraryText::draw(painter, QRectF(row.left(), row.top(), row.width(), altHeight), title, altFont,
                      AltLines);
    painter.setFont(sizeFont);
    painter.setPen(white(0.8));
    painter.drawText(QRectF(row.left(), row.top() + altHeight + PanelTextSpacing, row.width(),
                            QFontMetricsF(sizeFont).height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     LibraryActions::sizeText(m_favoriteItem.width, m_favoriteItem.height));
    painter.restore();
}

} // namespace muralis
