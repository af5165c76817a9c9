#include "screens/library/LibraryCard.h"

#include "app/components/Motion.h"
#include "app/components/Painting.h"
#include "app/components/Palette.h"
#include "app/components/SymbolIcon.h"
#include "screens/library/LibraryCircleButton.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace muralis {

namespace {
constexpr qreal kMarkerDiameter = 64;
constexpr qreal kMarkerSymbolSize = 48;
} // namespace

LibraryCard::LibraryCard(std::function<void()> onDelete, QWidget* parent)
    : LibraryCard(Look{}, std::move(onDelete), parent)
{
}

LibraryCard::LibraryCard(const Look& look, std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent)
    , m_look(look)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (look.hasDeleteButton) {
        m_deleteButton = new LibraryCircleButton(LibraryCircleButton::deleteLook(), std::move(onDelete), this);
        m_deleteButton->setObjectName(QStringLiteral("deleteButton"));
    }
    setCardWidth(m_cardSize.width());
}

void LibraryCard::setCardWidth(qreal width)
{
    m_cardSize = QSizeF(width, width / AspectRatio);
    setFixedSize(int(std::ceil(m_cardSize.width())) + 2 * Margin, int(std::ceil(m_cardSize.height())) + 2 * Margin);
    layoutChildren();
    update();
}

QRectF LibraryCard::cardRect() const
{
    return QRectF(QPointF(Margin, Margin), m_cardSize);
}

QRectF LibraryCard::shownCardRect() const
{
    const QRectF card = cardRect();
    const qreal scale = 1.0 + (m_look.hoverScale - 1.0) * m_hover;
    const QSizeF size = card.size() * scale;
    return QRectF(card.center() - QPointF(size.width() / 2.0, size.height() / 2.0), size);
}

QPointF LibraryCard::shownPoint(const QPointF& resting) const
{
    const QPointF centre = cardRect().center();
    const qreal scale = 1.0 + (m_look.hoverScale - 1.0) * m_hover;
    return centre + (resting - centre) * scale;
}

QRect LibraryCard::shownChildRect(const QPointF& restingTopLeft, const QSize& size) const
{
    // The child keeps its size; its centre follows the card's growth.
    const QPointF centre = shownPoint(restingTopLeft + QPointF(size.width() / 2.0, size.height() / 2.0));
    return QRect(QPoint(int(std::round(centre.x() - size.width() / 2.0)), int(std::round(centre.y() - size.height() / 2.0))),
                 size);
}

void LibraryCard::setHovered(bool hovered)
{
    if (hovered == m_isHovered)
        return;
    m_isHovered = hovered;
    if (hovered)
        raise();   // the grown card and its shadow lie over the neighbours' margins
    const int duration = m_look.easeDurationMs ? *m_look.easeDurationMs : Motion::springDurationMs(HoverResponse);
    const QEasingCurve curve = m_look.easeDurationMs ? Motion::easeInOut() : Motion::spring(HoverDamping);
    Motion::animate(this, m_hoverAnimation, m_hover, hovered ? 1.0 : 0.0, duration, curve, [this](double value) {
        m_hover = value;
        layoutChildren();
        update();
    });
    hoverChanged(hovered);
    layoutChildren();
    update();
    emit hoveredChanged(hovered);
}

void LibraryCard::followPointer(const QPointF& position)
{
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
    m_pressed = event->button() == Qt::LeftButton && shownCardRect().contains(event->position());
    if (m_pressed)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void LibraryCard::mouseReleaseEvent(QMouseEvent* event)
{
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
    layoutOnCard();
}

void LibraryCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF shown = shownCardRect();
    const auto between = [this](qreal resting, qreal hovered) { return resting + (hovered - resting) * m_hover; };
    const QColor shadow(0, 0, 0,
                        int(std::round(255 * between(m_look.restingShadowOpacity, m_look.hoveredShadowOpacity))));
    Painting::paintShadow(painter, shown, CornerRadius, shadow,
                          between(m_look.restingShadowRadius, m_look.hoveredShadowRadius),
                          QPointF(0, between(m_look.restingShadowOffsetY, m_look.hoveredShadowOffsetY)));

    const QRectF card = cardRect();
    const qreal scale = 1.0 + (m_look.hoverScale - 1.0) * m_hover;
    painter.translate(card.center());
    painter.scale(scale, scale);
    painter.translate(-card.center());
    painter.setClipPath(Painting::roundedRect(card, CornerRadius));
    paintFace(painter, card);
}

QSize LibraryCard::thumbnailPixelSize() const
{
    const qreal dpr = devicePixelRatioF();
    return QSize(int(std::ceil(m_cardSize.width() * dpr)), int(std::ceil(m_cardSize.height() * dpr)));
}

QColor LibraryCard::black(double opacity)
{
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
    const qreal scale = std::max(card.width() / source.width(), card.height() / source.height());
    const QSizeF shown = card.size() / scale;
    const QRectF crop((source.width() - shown.width()) / 2.0, (source.height() - shown.height()) / 2.0, shown.width(),
                      shown.height());
    painter.drawImage(card, image, crop);
}

void LibraryCard::paintMarker(QPainter& painter, const QRectF& card, const QString& symbol, const QColor& symbolColor,
                              const QColor& circleColor)
{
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
