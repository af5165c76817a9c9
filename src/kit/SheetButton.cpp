/*
 * Paints the sheet button itself. The size is the text plus fixed padding. Painting fills a
 * rounded shape with the accent, or with a thin veil and a faint rim. It then draws a focus
 * outline inside that shape and the centred text, and everything shrinks and fades while the
 * button is held down.
 */
#include "kit/SheetButton.h"

#include "kit/Painting.h"
#include "kit/Palette.h"

#include <QPainter>

namespace muralis {

namespace {

constexpr qreal kDisabledOpacity = 0.5;
constexpr qreal kSecondaryRimOpacity = 0.08;

} // namespace

SheetButton::SheetButton(const QString& text, Style style, QWidget* parent) : QPushButton(text, parent), m_style(style)
{
    setFont(Palette::font(TextSize, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SheetButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 2 * PaddingX, metrics.height() + 2 * PaddingY};
}

void SheetButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before any drawing, so half strength covers fill, rim, focus outline and text alike.
    if (!isEnabled())
        painter.setOpacity(kDisabledOpacity);
    const bool pressed = isDown();
    const QPointF centre = QRectF(rect()).center();
    // Scaling about the centre keeps the shrunken button centred; the text is drawn under the same
    // transform.
    if (pressed) {
        painter.translate(centre);
        painter.scale(PressedScale, PressedScale);
        painter.translate(-centre);
    }
    // A half-pixel inset puts the 1 px rim stroke wholly inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = Painting::roundedRect(box, CornerRadius);
    const qreal fillOpacity = pressed ? PressedOpacity : 1.0;
    if (m_style == Style::primary) {
        painter.fillPath(shape, Palette::withOpacity(Palette::accent(), fillOpacity));
        painter.setPen(Qt::white);
    } else {
        painter.fillPath(shape, Palette::withOpacity(materialColor(Material::UltraThin), fillOpacity));
        // 8 % black: alpha int(255 × 0.08) = 20.
        painter.setPen(QPen(QColor(0, 0, 0, int(255 * kSecondaryRimOpacity)), 1.0));
        painter.drawPath(shape);
        painter.setPen(Palette::primaryLabel());
    }
    if (hasFocus()) {
        painter.save();
        painter.setPen(QPen(Palette::withOpacity(Palette::accent(), 0.6), 1.5));
        painter.setBrush(Qt::NoBrush);
        // Inset 1 px with a radius 1 smaller, so the outline follows the shape just inside its
        // edge.
        painter.drawPath(Painting::roundedRect(box.adjusted(1, 1, -1, -1), CornerRadius - 1));
        painter.restore();
    }
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace muralis
