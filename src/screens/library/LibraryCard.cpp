/*
 * Provides the base widget for library cards: the widget is larger than the card by Margin on
 * every side, so the hover growth and shadow fit inside it. Pointer hover or keyboard focus drives
 * m_hover from 0 to 1 through an animation, and that one value sets the frame's scale and shadow,
 * where the child buttons and spinner sit (via shownPoint and shownChildRect) and the info panel's
 * opacity. Subclasses supply the face, the info panel, spinner and action-button rules and extra
 * child placement through virtual hooks. Thumbnails are asked for lazily: thumbnailWanted is
 * called once the card has come into view or, for a card that loads when shown, on each show.
 */
#include "screens/library/LibraryCard.h"

#include "kit/ActivitySpinner.h"
#include "kit/CardFrame.h"
#include "kit/FocusRing.h"
#include "kit/Motion.h"
#include "kit/Painting.h"
#include "kit/Palette.h"
#include "kit/SymbolIcon.h"
#include "screens/library/LibraryText.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>

#include <algorithm>
#include <cmath>

namespace muralis {

namespace {
constexpr qreal kMarkerDiameter = 64;
constexpr qreal kMarkerSymbolSize = 48;
constexpr qreal kPanelTitleSize = 11;
constexpr qreal kPanelSubtitleSize = 10;

QFont panelTitleFont()
{
    return Palette::font(kPanelTitleSize, QFont::Medium);
}

QFont panelSubtitleFont()
{
    return Palette::font(kPanelSubtitleSize);
}
} // namespace

// onDelete is only used when the look asks for a delete button; otherwise it is dropped.
LibraryCard::LibraryCard(const Look& look, std::function<void()> onTap, std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent)
    , m_look(look)
    , m_onTap(std::move(onTap))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    FocusRing::setShape(this, QMarginsF(Margin, Margin, Margin, Margin), CornerRadius);
    m_spinner = new ActivitySpinner(this);
    if (look.spinnerColor.isValid())
        m_spinner->setColor(look.spinnerColor);
    m_spinner->setScale(look.spinnerScale);
    m_spinner->hide();
    if (look.hasDeleteButton) {
        m_deleteButton = new LibraryCircleButton(LibraryCircleButton::deleteLook(), std::move(onDelete), this);
        m_deleteButton->setObjectName(QStringLiteral("deleteButton"));
    }
    // Applies the starting card width, so the fixed widget size and child positions are set before
    // the first show.
    setCardWidth(m_cardSize.width());
}

void LibraryCard::addActionButton(const LibraryCircleButton::Look& look, std::function<void()> action)
{
    m_actionButton = new LibraryCircleButton(look, std::move(action), this);
    m_actionButton->setObjectName(QStringLiteral("cardActionButton"));
    m_actionButton->hide();
    // The delete button is raised again so it stays above the newly added action button.
    if (m_deleteButton)
        m_deleteButton->raise();
    // Places the new button at once, under the info panel's right edge, though it stays hidden
    // until hovered.
    layoutChildren();
}

bool LibraryCard::isActionButtonShown() const
{
    return m_actionButton && !m_actionButton->isHidden();
}

bool LibraryCard::isSpinnerShown() const
{
    // isVisibleTo(this) answers for the spinner alone, even while the card itself is hidden.
    return m_spinner->isVisibleTo(this);
}

void LibraryCard::setThumbnail(const QImage& image)
{
    m_thumbnail = image;
    updateChildren();
    update();
}

void LibraryCard::setThumbnailLoading(bool loading)
{
    m_thumbnailLoading = loading;
    updateChildren();
}

void LibraryCard::appearOnScreen()
{
    // Remembered, so that every later show of the card asks for the thumbnail again.
    m_wantsThumbnail = true;
    thumbnailWanted();
}

void LibraryCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events from the window system (such as a window being restored) are ignored; only shows
    // made by the program trigger loading.
    if (event->spontaneous())
        return;
    // A card on its own reads its picture when shown; one in a grid when it comes
    // into view, and again when shown after that.
    if (m_loadsWhenShown)
        m_wantsThumbnail = true;
    if (m_wantsThumbnail)
        thumbnailWanted();
}

void LibraryCard::handleTap()
{
    if (m_onTap)
        m_onTap();
}

void LibraryCard::updateChildren()
{
    // The spinner follows the subclass's showsSpinner; the action button appears only while the
    // card counts as hovered and the subclass offers an action.
    m_spinner->setVisible(showsSpinner());
    if (m_actionButton)
        m_actionButton->setVisible(m_isHovered && offersAction());
    layoutChildren();
}

QPointF LibraryCard::restingSpinnerTopLeft(const QRectF& card, const QSize& spinner) const
{
    // Centres the spinner on the resting card; shownChildRect later moves that centre with the
    // hover growth.
    return card.center() - QPointF(spinner.width() / 2.0, spinner.height() / 2.0);
}

void LibraryCard::setCardWidth(qreal width)
{
    // Height follows AspectRatio; e.g. with a ratio of 1.5, width 300 gives 200, and the widget
    // becomes 300 + 2 × Margin by 200 + 2 × Margin after rounding up.
    m_cardSize = QSizeF(width, width / AspectRatio);
    setFixedSize(int(std::ceil(m_cardSize.width())) + 2 * Margin, int(std::ceil(m_cardSize.height())) + 2 * Margin);
    layoutChildren();
    update();
}

QRectF LibraryCard::cardRect() const
{
    // The card sits Margin in from each widget edge, leaving room for growth and shadow.
    return QRectF(QPointF(Margin, Margin), m_cardSize);
}

CardFrame LibraryCard::frame() const
{
    CardFrame::Style style;
    style.cornerRadius = CornerRadius;
    style.hoverScale = m_look.hoverScale;
    style.restingShadow = black(m_look.restingShadowOpacity);
    style.hoveredShadow = black(m_look.hoveredShadowOpacity);
    style.restingShadowRadius = m_look.restingShadowRadius;
    style.hoveredShadowRadius = m_look.hoveredShadowRadius;
    style.restingShadowOffsetY = m_look.restingShadowOffsetY;
    style.hoveredShadowOffsetY = m_look.hoveredShadowOffsetY;
    style.surface = false; // the face covers the card
    return CardFrame(style);
}

QRectF LibraryCard::shownCardRect() const
{
    return frame().shownRect(cardRect(), m_hover);
}

QPointF LibraryCard::shownPoint(const QPointF& resting) const
{
    const QPointF centre = cardRect().center();
    // Scales about the card's centre: with scale 1.02, a point 100 px right of the centre moves to
    // 102 px right of it.
    return centre + (resting - centre) * frame().scaleAt(m_hover);
}

QRect LibraryCard::shownChildRect(const QPointF& restingTopLeft, const QSize& size) const
{
    // The child keeps its size; its centre follows the card's growth.
    const QPointF centre = shownPoint(restingTopLeft + QPointF(size.width() / 2.0, size.height() / 2.0));
    // Rounded to whole pixels because widget geometry is integral.
    return QRect(
        QPoint(int(std::round(centre.x() - size.width() / 2.0)), int(std::round(centre.y() - size.height() / 2.0))),
        size);
}

void LibraryCard::setHovered(bool hovered)
{
    m_pointerHover = hovered;
    applyHover();
}

void LibraryCard::setKeyboardFocus(bool focused)
{
    m_keyboardFocus = focused;
    applyHover();
}

void LibraryCard::recheckPointer(bool blocked)
{
    // A blocked or hidden card drops its hover; otherwise the hover is worked out again from where
    // the cursor is now, e.g. after scrolling moved the card under a still pointer.
    if (blocked || !isVisible())
        setHovered(false);
    else
        followPointer(mapFromGlobal(QCursor::pos()));
}

QList<QWidget*> LibraryCard::actionWidgets() const
{
    QList<QWidget*> widgets;
    // In reading order: the delete button in the top corner, then the panel's button at the foot.
    if (m_deleteButton)
        widgets.append(m_deleteButton);
    if (m_actionButton)
        widgets.append(m_actionButton);
    return widgets;
}

void LibraryCard::applyHover()
{
    const bool hovered = m_pointerHover || m_keyboardFocus;
    // Mouse moves call this repeatedly; the early return keeps the running animation from
    // restarting when nothing changed.
    if (hovered == m_isHovered)
        return;
    m_isHovered = hovered;
    if (hovered)
        raise(); // the grown card and its shadow lie over the neighbours' margins
    // A look with a fixed duration uses it with ease-in-out; otherwise a spring curve and a
    // duration derived from HoverResponse.
    const int duration = m_look.easeDurationMs ? *m_look.easeDurationMs : Motion::springDurationMs(HoverResponse);
    const QEasingCurve curve = m_look.easeDurationMs ? Motion::easeInOut() : Motion::spring(HoverDamping);
    // Each animation frame moves the children with the card and repaints.
    Motion::animate(this, m_hoverAnimation, m_hover, hovered ? 1.0 : 0.0, duration, curve, [this](double value) {
        m_hover = value;
        layoutChildren();
        update();
    });
    updateChildren();
    update();
    // Emitted only on a real change, thanks to the early return above.
    emit hoveredChanged(hovered);
}

void LibraryCard::followPointer(const QPointF& position)
{
    // The hit test uses the shown, grown rectangle, so the margin around a resting card does not
    // count as hovering it.
    const bool inside = shownCardRect().contains(position);
    setCursor(inside ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setHovered(inside);
}

void LibraryCard::enterEvent(QEnterEvent* event)
{
    followPointer(event->position());
    QWidget::enterEvent(event);
}

void LibraryCard::leaveEvent(QEvent* event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

void LibraryCard::mouseMoveEvent(QMouseEvent* event)
{
    followPointer(event->position());
    QWidget::mouseMoveEvent(event);
}

void LibraryCard::mousePressEvent(QMouseEvent* event)
{
    // Only a left press inside the shown card is taken; other presses go to QWidget's handling.
    m_pressed = event->button() == Qt::LeftButton && shownCardRect().contains(event->position());
    if (m_pressed)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void LibraryCard::mouseReleaseEvent(QMouseEvent* event)
{
    // A tap needs both the press and the release inside the card; dragging out before release
    // cancels it.
    const bool tapped = m_pressed && event->button() == Qt::LeftButton && shownCardRect().contains(event->position());
    m_pressed = false;
    if (tapped) {
        event->accept();
        handleTap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void LibraryCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void LibraryCard::layoutChildren()
{
    const QRectF card = cardRect();
    if (m_deleteButton) {
        const QSize button = m_deleteButton->sizeHint();
        m_deleteButton->setGeometry(
            shownChildRect(QPointF(card.right() - DeleteInset - button.width(), card.top() + DeleteInset), button));
    }
    const QSize spinner = m_spinner->sizeHint();
    m_spinner->setGeometry(shownChildRect(restingSpinnerTopLeft(card, spinner), spinner));
    if (m_actionButton) {
        // The action button is placed only when the subclass gives a panel: at the panel's right
        // edge less padding, centred on it vertically.
        if (const std::optional<InfoPanel> info = infoPanel()) {
            const QRectF panel = infoPanelRect(card, *info);
            const QSize button = m_actionButton->sizeHint();
            m_actionButton->setGeometry(shownChildRect(
                QPointF(panel.right() - info->padding - button.width(), panel.center().y() - button.height() / 2.0),
                button));
        }
    }
    layoutOnCard();
}

qreal LibraryCard::panelTextWidth(const QRectF& panel, const InfoPanel& info) const
{
    // The text column leaves room for the action button and its spacing, when there is one.
    const qreal button = m_actionButton ? m_actionButton->sizeHint().width() + PanelButtonSpacing : 0;
    return panel.width() - 2 * info.padding - button;
}

QRectF LibraryCard::infoPanelRect(const QRectF& card, const InfoPanel& panel) const
{
    // Measured on the card, which has the same width as the panel, so this equals the width used
    // in painting.
    const qreal textWidth = panelTextWidth(card, panel);
    // Example: a title 28 px tall, 2 px spacing and a 13 px subtitle line give 43 px; a taller
    // action button raises that row, then padding is added above and below, and the panel sits on
    // the card's bottom edge.
    const qreal text = LibraryText::height(panel.title, panelTitleFont(), textWidth, panel.titleLines)
        + PanelTextSpacing + QFontMetricsF(panelSubtitleFont()).height();
    const qreal row = std::max<qreal>(text, m_actionButton ? m_actionButton->sizeHint().height() : 0);
    const qreal height = row + 2 * panel.padding;
    return QRectF(card.left(), card.bottom() - height, card.width(), height);
}

std::optional<LibraryCard::PanelTextRects> LibraryCard::panelTextRects() const
{
    const std::optional<InfoPanel> info = infoPanel();
    if (!info)
        return std::nullopt;
    const QRectF card = cardRect();
    const QRectF panel = infoPanelRect(card, *info);
    const QRectF row = panel.adjusted(info->padding, info->padding, -info->padding, -info->padding);
    const qreal textWidth = panelTextWidth(panel, *info);
    const qreal titleHeight = LibraryText::height(info->title, panelTitleFont(), textWidth, info->titleLines);
    const qreal subtitleHeight = QFontMetricsF(panelSubtitleFont()).height();
    // The title and subtitle block is centred vertically in the padded row.
    const qreal top = row.center().y() - (titleHeight + PanelTextSpacing + subtitleHeight) / 2.0;
    // Mapped through the hover scale, so the rectangles match the card at its current growth
    // rather than at rest.
    const auto shown = [this](const QRectF& resting) {
        return QRectF(shownPoint(resting.topLeft()), shownPoint(resting.bottomRight()));
    };
    return PanelTextRects{shown(QRectF(row.left(), top, textWidth, titleHeight)),
                          shown(QRectF(row.left(), top + titleHeight + PanelTextSpacing, textWidth, subtitleHeight))};
}

void LibraryCard::paintInfoPanel(QPainter& painter, const QRectF& card, const InfoPanel& info)
{
    painter.save();
    // Clamped because a spring curve can carry m_hover a little past 0 or 1.
    painter.setOpacity(std::clamp(m_hover, 0.0, 1.0));
    const QRectF panel = infoPanelRect(card, info);
    // Dark under the texts, so that they read on any picture; it fades into the picture above.
    const double scrim = std::max(info.fadeOpacity, PanelScrimOpacity);
    // The gradient starts PanelFadeAbove above the panel: transparent there, PanelScrimOpacity at
    // the panel's top edge, then the scrim at the bottom.
    const QRectF area = panel.adjusted(0, -PanelFadeAbove, 0, 0);
    QLinearGradient fade(area.topLeft(), area.bottomLeft());
    fade.setColorAt(0.0, black(0.0));
    // This stop falls exactly at the panel's top, as a fraction of the whole area's height.
    fade.setColorAt(PanelFadeAbove / area.height(), black(PanelScrimOpacity));
    fade.setColorAt(1.0, black(scrim));
    painter.fillRect(area, fade);

    const QRectF row = panel.adjusted(info.padding, info.padding, -info.padding, -info.padding);
    const qreal textWidth = panelTextWidth(panel, info);
    const QFont titleFont = panelTitleFont();
    const QFont subtitleFont = panelSubtitleFont();
    const qreal titleHeight = LibraryText::height(info.title, titleFont, textWidth, info.titleLines);
    const qreal subtitleHeight = QFontMetricsF(subtitleFont).height();
    const qreal top = row.center().y() - (titleHeight + PanelTextSpacing + subtitleHeight) / 2.0;
    painter.setPen(info.titleColor);
    LibraryText::draw(painter, QRectF(row.left(), top, textWidth, titleHeight), info.title, titleFont, info.titleLines);
    painter.setPen(info.subtitleColor);
    LibraryText::draw(painter, QRectF(row.left(), top + titleHeight + PanelTextSpacing, textWidth, subtitleHeight),
                      info.subtitle, subtitleFont, 1);
    painter.restore();
}

void LibraryCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF card = cardRect();
    frame().paint(painter, card, m_hover);
    // Clipped to the rounded card so the face and panel stay inside its corners.
    painter.setClipPath(Painting::roundedRect(card, CornerRadius));
    paintFace(painter, card);
    // While hovered the panel fades in with m_hover; once unhovered it keeps fading only if the
    // look says so, otherwise it disappears at once.
    const bool panelShown = m_hover > 0.01 && (m_isHovered || m_look.panelFadesOut);
    if (const std::optional<InfoPanel> info = infoPanel(); info && panelShown)
        paintInfoPanel(painter, card, *info);
}

QSize LibraryCard::thumbnailPixelSize() const
{
    const qreal dpr = devicePixelRatioF();
    // In device pixels, rounded up; a 300 × 200 card at ratio 2 asks for 600 × 400.
    return QSize(int(std::ceil(m_cardSize.width() * dpr)), int(std::ceil(m_cardSize.height() * dpr)));
}

QColor LibraryCard::onPanel(const QColor& color)
{
    constexpr double kPanelTextContrast = 4.7;
    // Adjusts the colour to a 4.7 contrast against the scrim laid over white, the lightest picture
    // the panel can cover.
    return Palette::withContrast(color, Palette::composite(black(PanelScrimOpacity), Qt::white), kPanelTextContrast);
}

QColor LibraryCard::black(double opacity)
{
    // Opacity 0–1 becomes alpha 0–255; 0.5 gives round(127.5) = 128.
    return QColor(0, 0, 0, int(std::round(255 * opacity)));
}

QColor LibraryCard::white(double opacity)
{
    return QColor(255, 255, 255, int(std::round(255 * opacity)));
}

void LibraryCard::paintFilled(QPainter& painter, const QRectF& card, const QImage& image)
{
    if (image.isNull())
        return;
    // Crop the picture to the card's proportion around its centre, then stretch it in.
    const QSizeF source = image.size();
    // The larger factor fills the card: a 1000 × 1000 picture on a 300 × 200 card gives 0.3, a
    // 1000 × 666.7 crop starting 166.7 px from the top.
    const qreal scale = std::max(card.width() / source.width(), card.height() / source.height());
    const QSizeF shown = card.size() / scale;
    const QRectF crop((source.width() - shown.width()) / 2.0, (source.height() - shown.height()) / 2.0, shown.width(),
                      shown.height());
    painter.drawImage(card, image, crop);
}

void LibraryCard::paintMarker(QPainter& painter, const QRectF& card, const QString& symbol, const QColor& symbolColor,
                              const QColor& circleColor)
{
    // A 64 px circle centred on the card, with the 48 px symbol painted inside it.
    const QRectF circle(card.center() - QPointF(kMarkerDiameter / 2.0, kMarkerDiameter / 2.0),
                        QSizeF(kMarkerDiameter, kMarkerDiameter));
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(circleColor);
    painter.drawEllipse(circle);
    SymbolIcon::paint(painter, circle, symbol, kMarkerSymbolSize, symbolColor);
    painter.restore();
}

} // namespace muralis
