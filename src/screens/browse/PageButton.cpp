/*
 * Paints one pagination button as a rounded, shadowed pill drawn inside margins that leave room
 * for growth. HoverButton supplies a hover value from 0 to 1, animated over HoverMs. Fill, outline
 * width and colour, shadow and text colour blend from a quiet resting look towards the accent as
 * that value rises. The active page instead draws a solid accent fill with white text and never
 * scales. sizeHint() reserves the padding and margins that the painting and the focus ring rely
 * on.
 */
#include "screens/browse/PageButton.h"

#include "kit/AccessibleRole.h"
#include "kit/FocusRing.h"
#include "kit/Motion.h"
#include "kit/Painting.h"
#include "kit/Palette.h"

#include <QPainter>

namespace muralis {

// The active page's label is DemiBold and the others are Medium, which also changes the width that
// sizeHint() measures.
PageButton::PageButton(const QString& title, bool isActive, std::function<void()> action, QWidget* parent)
    : HoverButton(title, Palette::font(TextSize, isActive ? QFont::DemiBold : QFont::Medium),
                  {HoverMs, Motion::easeInOut()}, std::move(action), parent)
    , m_active(isActive)
{
    // The focus ring follows the drawn pill, not the whole widget with its margins.
    FocusRing::setShape(this, QMarginsF(MarginX, MarginTop, MarginX, MarginBottom), CornerRadius);
    AccessibleRole::setButton(this, QAccessible::Button);
}

QSize PageButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // For a text 14 wide and a font 16 high, this gives 14 + 2 * (12 + 4) = 46 by 16 + 16 + 3 + 7
    // = 42.
    return {metrics.horizontalAdvance(text()) + 2 * (PaddingX + MarginX),
            metrics.height() + 2 * PaddingY + MarginTop + MarginBottom};
}

void PageButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF label = QRectF(rect()).adjusted(MarginX, MarginTop, -MarginX, -MarginBottom);
    const double h = m_active ? 0.0 : hover(); // the active page does not grow
    // At hover 0.5 the scale is 1 + 0.08 * 0.5 = 1.04, and at full hover it is 1.08; the active
    // page always stays at 1.0.
    const qreal scale = 1.0 + (HoverScale - 1.0) * h;
    // Scaling about the label's centre makes the button grow in place rather than away from its
    // top-left corner.
    painter.translate(label.center());
    painter.scale(scale, scale);
    painter.translate(-label.center());

    const QColor accent = Palette::accent();
    // The current page's white number on the accent, an accent number on the pale page.
    const QColor fillAccent = Palette::whiteTextFill(accent);
    const QColor textAccent = Palette::withContrast(accent, QColor(0xee, 0xf1, 0xf8), 5.0);
    QColor fill;
    QColor outline;
    qreal outlineWidth;
    QColor shadow;
    qreal shadowRadius;
    qreal shadowY;
    QColor textColor;
    if (m_active) {
        fill = fillAccent;
        outline = fillAccent;
        outlineWidth = 2.0;
        shadow = Palette::withOpacity(accent, 0.4);
        shadowRadius = 10;
        shadowY = 4;
        textColor = Qt::white;
    } else {
        // At hover 0 the fill is fully transparent, and at 1 it is the accent at 15 % opacity.
        fill = Palette::mix(QColor(0, 0, 0, 0), Palette::withOpacity(accent, 0.15), hover());
        outline = Palette::mix(QColor(255, 255, 255, 51), Palette::withOpacity(accent, 0.6), hover());
        outlineWidth = 1.0 + 0.5 * hover();
        shadow = Palette::mix(QColor(0, 0, 0, 13), Palette::withOpacity(accent, 0.2), hover());
        shadowRadius = 3 + 5 * hover();
        shadowY = 2 + hover();
        textColor = Palette::mix(Palette::primaryLabel(), textAccent, hover());
    }
    // The margins leave room for a small shadow only; keep it inside the button.
    Painting::paintShadow(painter, label, CornerRadius, shadow, shadowRadius / 2.0, {0, shadowY / 2.0});
    const QPainterPath shape = Painting::roundedRect(label, CornerRadius);
    painter.fillPath(shape, fill);
    // A pressed button gets a faint black layer over its fill.
    if (isDown())
        painter.fillPath(shape, QColor(0, 0, 0, 20));
    // The stroke is centred on the path, so the outline is inset by half the pen width to keep it
    // inside the label. For example, a 1.5 pen gives an inset of 0.75 and a corner radius of 9.25.
    const qreal inset = outlineWidth / 2.0;
    painter.setPen(QPen(outline, outlineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(Painting::roundedRect(label.adjusted(inset, inset, -inset, -inset), CornerRadius - inset));
    painter.setPen(textColor);
    painter.setFont(font());
    // The text uses the same scaled painter as the shape, so it grows with the hover.
    painter.drawText(label, Qt::AlignCenter, text());
}

} // namespace muralis
