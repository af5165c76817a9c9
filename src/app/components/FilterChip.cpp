/*
 * A pill-shaped button that shows a selected state but never changes it when clicked; clicks only
 * run the given action, and the owner calls setSelected. m_selected holds the logical state and
 * m_selection a 0..1 value that setSelected animates toward it. paintEvent reads m_selection to
 * blend the accent fill, the outline and the text colour, so the look follows the animation frame
 * by frame. sizeHint adds padding and an outer margin around the text, and paintEvent draws only
 * inside that outer margin.
 */
#include "app/components/FilterChip.h"

#include "app/components/Motion.h"
#include "app/components/Painting.h"
#include "app/components/Palette.h"

#include <QPainter>

namespace muralis {

FilterChip::FilterChip(const QString& title, bool isSelected, ChipType chipType, std::function<void()> action,
                       QWidget* parent)
    : QAbstractButton(parent)
    , m_selected(isSelected)
    , m_chipType(chipType)
    , m_selection(isSelected ? 1.0 : 0.0)
{
    setText(title);
    setFont(Palette::font(TextSize, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The action is moved into the lambda and is checked on each click, so an empty std::function
    // is skipped rather than called.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

void FilterChip::setSelected(bool selected)
{
    // Returning on an unchanged value keeps repeated calls from restarting a running animation.
    if (selected == m_selected)
        return;
    m_selected = selected;
    Motion::animate(this, m_animation, m_selection, selected ? 1.0 : 0.0, SelectionMs, Motion::easeInOut(),
                    [this](double value) {
                        m_selection = value;
                        update();
                    });
}

QSize FilterChip::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Example: text 60 px wide and 16 px high gives a width of 60 + 2*(16+4) = 100 and a height of
    // 16 + 2*(8+6) = 44.
    return {metrics.horizontalAdvance(text()) + 2 * (PaddingX + OuterX), metrics.height() + 2 * (PaddingY + OuterY)};
}

void FilterChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The chip is drawn inside the widget, with OuterX and OuterY left unpainted around it.
    const QRectF chip = QRectF(rect()).adjusted(OuterX, OuterY, -OuterX, -OuterY);
    const QPainterPath shape = Painting::roundedRect(chip, CornerRadius);
    const double s = m_selection;
    painter.fillPath(shape, Palette::withOpacity(Palette::accent(), s));
    // The outline is mixed toward a fully transparent colour by s, so it fades as the accent fill
    // comes in.
    const QColor outline = Palette::mix(Palette::withOpacity(Palette::secondaryLabel(), 0.3), QColor(0, 0, 0, 0), s);
    painter.setPen(QPen(outline, 1.0));
    painter.setBrush(Qt::NoBrush);
    // The outline path is inset half a pixel, with the radius reduced to match, so the 1 px pen
    // stays inside the filled shape.
    painter.drawPath(Painting::roundedRect(chip.adjusted(0.5, 0.5, -0.5, -0.5), CornerRadius - 0.5));
    // While pressed, a faint black layer (alpha 20) darkens the chip over the fill and outline but
    // under the text.
    if (isDown())
        painter.fillPath(shape, QColor(0, 0, 0, 20));
    painter.setPen(Palette::mix(Palette::primaryLabel(), Qt::white, s));
    painter.drawText(chip, Qt::AlignCenter, text());
}

} // namespace muralis
