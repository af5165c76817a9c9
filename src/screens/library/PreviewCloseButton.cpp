/*
 * Paints a round close button inside a square widget that keeps ShadowRoom free on every side for
 * the shadows. Clicks count only inside the circle.
 */
#include "screens/library/PreviewCloseButton.h"

#include "kit/Painting.h"
#include "kit/Palette.h"
#include "kit/SymbolIcon.h"

#include <QPainter>

namespace muralis {

PreviewCloseButton::PreviewCloseButton(std::function<void()> action, QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("closeButton"));
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    // Fixed at 44 + 2 × 28 = 100 pixels square.
    setFixedSize(sizeHint());
    // With an empty action, clicks trigger no action.
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

QRectF PreviewCloseButton::circleRect() const
{
    // The circle runs from (28, 28) to (72, 72), centred at (50, 50).
    return QRectF(ShadowRoom, ShadowRoom, Diameter, Diameter);
}

bool PreviewCloseButton::hitButton(const QPoint& pos) const
{
    const QPointF d = QPointF(pos) - circleRect().center();
    // Squared distance against the squared radius of 22. A press at (72, 50) gives 484, a hit; at
    // (66, 66) it gives 512, a miss, as do the square's corners.
    return d.x() * d.x() + d.y() * d.y() <= (Diameter / 2.0) * (Diameter / 2.0);
}

void PreviewCloseButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = circleRect();
    const qreal radius = Diameter / 2.0;
    // A wide faint shadow below, then a tighter darker one over it.
    Painting::paintShadow(painter, circle, radius, QColor(0, 0, 0, int(255 * 0.2)), 24, QPointF(0, 12));
    Painting::paintShadow(painter, circle, radius, QColor(0, 0, 0, int(255 * 0.4)), 12, QPointF(0, 6));
    painter.setPen(Qt::NoPen);
    painter.setBrush(materialColor(Material::Thick));
    painter.drawEllipse(circle);
    // The rim is brightest at the top left and fades toward the bottom right.
    QLinearGradient rim(circle.topLeft(), circle.bottomRight());
    rim.setColorAt(0.0, QColor(255, 255, 255, int(255 * 0.5)));
    rim.setColorAt(1.0, QColor(255, 255, 255, int(255 * 0.1)));
    painter.setPen(QPen(QBrush(rim), 2.0));
    painter.setBrush(Qt::NoBrush);
    // Inset by 1 so the 2-pixel pen stays inside the filled circle.
    painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
    // Set after the disc and rim are painted, so a press dims only the cross.
    if (isDown())
        painter.setOpacity(0.7);
    // Without a blur behind it the frosted circle stays light: a white cross would
    // vanish on it, so the cross takes the text colour.
    SymbolIcon::paint(painter, circle, QStringLiteral("xmark"), SymbolSize,
                      Palette::withOpacity(Palette::primaryLabel(), 0.8));
}

} // namespace muralis
