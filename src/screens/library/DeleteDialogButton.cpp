/*
 * Draws the two buttons of a delete confirmation from a `Look`, a set of at-rest and hovered
 * colours for body, rim and text. Three factories build the looks, and the constructor fixes the
 * size and font and makes the button reachable by Tab. `HoverButton` supplies a hover value `h`
 * from 0 to 1 that is animated over `HoverMs`. `paintEvent` blends each colour by `h` and scales
 * the body with it. `pointerHoverChanged` passes pointer hover through only while
 * `m_followsPointer` is set; otherwise the caller drives `setHovered` itself.
 */
#include "screens/library/DeleteDialogButton.h"

#include "kit/Motion.h"
#include "kit/Painting.h"
#include "kit/Palette.h"

#include <QPainter>

namespace muralis {

DeleteDialogButton::Look DeleteDialogButton::plainCancelLook()
{
    // The body is clear at rest and takes a 20% wash of the secondary label colour under the
    // pointer, with no rim.
    return {Qt::transparent, Palette::withOpacity(Palette::secondaryLabel(), 0.2), Qt::transparent, Qt::transparent,
            Palette::primaryLabel()};
}

DeleteDialogButton::Look DeleteDialogButton::frostedCancelLook()
{
    // The frosted body thins to 80% opacity under the pointer while its rim strengthens from 30%
    // to 50% of the secondary label colour.
    const QColor frost = materialColor(Material::UltraThin);
    return {frost, Palette::withOpacity(frost, 0.8), Palette::withOpacity(Palette::secondaryLabel(), 0.3),
            Palette::withOpacity(Palette::secondaryLabel(), 0.5), Palette::primaryLabel()};
}

DeleteDialogButton::Look DeleteDialogButton::deleteLook()
{
    // A red deep enough under the white title, a little lighter under the pointer.
    const QColor red = Palette::whiteTextFill(Palette::red());
    // The hovered fill starts 8% lighter (`QColor::lighter(108)`) and is handed to `withContrast`
    // together with white and 4.6, so the white title stays readable over it.
    return {red, Palette::withContrast(red.lighter(108), Qt::white, 4.6), Qt::transparent, Qt::transparent,
            QColor(Qt::white)};
}

DeleteDialogButton::DeleteDialogButton(const Look& look, const QString& label, QWidget* parent)
    : HoverButton(label, Palette::font(TextSize, QFont::Medium), {HoverMs, Motion::easeInOut()}, {}, parent)
    , m_look(look)
{
    // Keeps the corners outside the rounded body see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(Width, Height);
    // A confirmation is answered from the keyboard too: Tab reaches both buttons.
    setFocusPolicy(Qt::StrongFocus);
}

void DeleteDialogButton::pointerHoverChanged(bool inside)
{
    // With following off, pointer moves leave the hover to whatever the caller set.
    if (m_followsPointer)
        setHovered(inside);
}

void DeleteDialogButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double h = hover();
    const QRectF box(rect());
    // Grows about the centre within the button's own box, so the full size fits at the hover scale.
    const qreal scale = (1.0 + (HoverScale - 1.0) * h) / HoverScale;
    painter.translate(box.center());
    painter.scale(scale, scale);
    painter.translate(-box.center());
    painter.fillPath(Painting::roundedRect(box, CornerRadius), Palette::mix(m_look.fill, m_look.hoveredFill, h));
    const QColor rim = Palette::mix(m_look.rim, m_look.hoveredRim, h);
    // Skips the stroke when the blended rim has no alpha.
    if (rim.alpha() > 0) {
        painter.setPen(QPen(rim, 1.0));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset lays the 1-pixel pen inside the box, and the radius shrinks by the
        // same amount so the rim follows the fill's curve.
        painter.drawPath(Painting::roundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), CornerRadius - 0.5));
    }
    painter.setPen(m_look.text);
    painter.setFont(font());
    painter.drawText(box, Qt::AlignCenter, text());
}

} // namespace muralis
