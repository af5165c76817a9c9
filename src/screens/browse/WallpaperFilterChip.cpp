#include "screens/browse/WallpaperFilterChip.h"

#include "kit/Motion.h"
#include "kit/Painting.h"
#include "kit/Palette.h"

#include <QPainter>

namespace muralis {

namespace {
const QColor kClear(0, 0, 0, 0);
// The filter panel under the chips: a pale frosted white.
const QColor kPanel(0xee, 0xf1, 0xf8);
// How strongly the accent washes the chip under the pointer.
constexpr double kHoverTint = 0.15;

// The accent as a title on the hovered chip: the panel under a light wash of the accent.
QColor hoverTextColor(FilterChipType type)
{
    const QColor accent = accentColor(type);
    return Palette::withContrast(accent, Palette::composite(Palette::withOpacity(accent, kHoverTint), kPanel), 5.0);
}
} // namespace

WallpaperFilterChip::WallpaperFilterChip(const QString& title, bool isSelected, FilterChipType chipType,
                                         std::function<void()> action, QWidget* parent)
    : SelectableChip(title, isSelected, std::move(action), Margin, Margin, parent)
    , m_chipType(chipType)
{
    setFocusPolicy(Qt::TabFocus);
}

void WallpaperFilterChip::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    Motion::animate(this, m_hoverAnimation, m_hover, hovered ? 1.0 : 0.0, HoverMs, Motion::easeInOut(),
                    [this](double v) {
                        m_hover = v;
                        update();
                    });
}

void WallpaperFilterChip::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void WallpaperFilterChip::leaveEvent(QEvent* event)
{
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

QColor WallpaperFilterChip::foregroundColor() const
{
    if (isSelected())
        return Qt::white;
    if (m_hovered)
        return hoverTextColor(m_chipType);
    return Palette::primaryLabel();
}

QColor WallpaperFilterChip::strokeColor() const
{
    if (isSelected())
        return kClear;
    if (m_hovered)
        return Palette::withOpacity(accentColor(m_chipType), 0.4);
    return Palette::withOpacity(Palette::secondaryLabel(), 0.2);
}

void WallpaperFilterChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF chip = capsuleRect();
    const qreal scale = 1.0 + (HoverScale - 1.0) * m_hover;
    painter.translate(chip.center());
    painter.scale(scale, scale);
    painter.translate(-chip.center());

    const QColor accent = accentColor(m_chipType);
    const double s = selection();
    const double h = m_hover;

    // Shadow: accent when selected, a lighter accent when hovered, a faint black otherwise.
    const QColor plainShadow = Palette::mix(QColor(0, 0, 0, 13), Palette::withOpacity(accent, 0.1), h);
    const QColor shadow = Palette::mix(plainShadow, Palette::withOpacity(accent, 0.3), s);
    const qreal radius = s > 0.5 ? 8 : (h > 0.5 ? 6 : 4);
    const qreal offsetY = s > 0.5 ? 4 : (h > 0.5 ? 3 : 2);
    // The margin is small: a compact shadow that stays inside the chip's room.
    Painting::paintShadow(painter, chip, CornerRadius, shadow, radius / 3.0, {0, offsetY / 3.0});

    const QPainterPath shape = Painting::roundedRect(chip, CornerRadius);
    // Unselected fill: the ultra-thin material, tinted with the accent under the pointer.
    const QColor unselected
        = Palette::mix(materialColor(Material::UltraThin), Palette::withOpacity(accent, kHoverTint), h);
    painter.fillPath(shape, unselected);
    if (s > 0) {
        // Deep enough under the white title.
        const QColor fill = Palette::whiteTextFill(accent);
        QLinearGradient selected(chip.topLeft(), chip.bottomRight());
        selected.setColorAt(0.0, Palette::withOpacity(Palette::withContrast(accent, Qt::white, 5.6), s));
        selected.setColorAt(1.0, Palette::withOpacity(fill, s));
        painter.fillPath(shape, selected);
    }
    if (isDown())
        painter.fillPath(shape, QColor(0, 0, 0, 20));

    const QColor unselectedStroke
        = Palette::mix(Palette::withOpacity(Palette::secondaryLabel(), 0.2), Palette::withOpacity(accent, 0.4), h);
    const QColor stroke = Palette::mix(unselectedStroke, kClear, s);
    const qreal width = 1.0 + 0.5 * h;
    if (stroke.alpha() > 0) {
        painter.setPen(QPen(stroke, width));
        painter.setBrush(Qt::NoBrush);
        const qreal inset = width / 2.0;
        painter.drawPath(Painting::roundedRect(chip.adjusted(inset, inset, -inset, -inset), CornerRadius - inset));
    }

    const QColor unselectedText = Palette::mix(Palette::primaryLabel(), hoverTextColor(m_chipType), h);
    painter.setPen(Palette::mix(unselectedText, Qt::white, s));
    painter.setFont(font());
    painter.drawText(chip, Qt::AlignCenter | Qt::TextSingleLine, text());
}

} // namespace muralis
