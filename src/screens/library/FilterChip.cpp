/*
 * Paints the chip from selection(), used as a blend weight: the accent fill's opacity rises with
 * it, the grey outline mixes toward transparent, and the text mixes from the primary label colour
 * toward white.
 */
#include "screens/library/FilterChip.h"

#include "kit/Painting.h"
#include "kit/Palette.h"

#include <QPainter>

namespace muralis {

FilterChip::FilterChip(const QString& title, bool isSelected, ChipType chipType, std::function<void()> action,
                       QWidget* parent)
    : SelectableChip(title, isSelected, std::move(action), OuterX, OuterY, parent)
    , m_chipType(chipType)
{}

void FilterChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF chip = capsuleRect();
    const QPainterPath shape = Painting::roundedRect(chip, CornerRadius);
    const double s = selection();
    painter.fillPath(shape, Palette::withOpacity(Palette::whiteTextFill(Palette::accent()), s));
    const QColor outline = Palette::mix(Palette::withOpacity(Palette::secondaryLabel(), 0.3), QColor(0, 0, 0, 0), s);
    painter.setPen(QPen(outline, 1.0));
    painter.setBrush(Qt::NoBrush);
    // Inset by half a pixel so the 1 px outline lies fully inside the capsule, with the radius
    // reduced by the same half pixel to keep the curves parallel.
    painter.drawPath(Painting::roundedRect(chip.adjusted(0.5, 0.5, -0.5, -0.5), CornerRadius - 0.5));
    // A faint dark overlay on top of everything else while the chip is held down.
    if (isDown())
        painter.fillPath(shape, QColor(0, 0, 0, 20));
    painter.setPen(Palette::mix(Palette::primaryLabel(), Qt::white, s));
    painter.drawText(chip, Qt::AlignCenter, text());
}

} // namespace muralis
