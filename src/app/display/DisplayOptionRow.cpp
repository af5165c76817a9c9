/*
 * Draws and sizes one selectable row of the display-choice window, and keeps its selected and
 * hovered state. The row is a checkable, auto-exclusive button, but nextCheckState is empty, so a
 * click never checks it by itself; selection changes only through setSelected, which keeps the
 * checked state in step and repaints. Hover runs an eased animation on m_hover between 0 and 1,
 * and paintEvent uses m_selected and m_hover to tint the row. sizeHint and paintEvent lay out the
 * same columns: padding, mark, spacing, icon box, spacing, then two lines of text.
 */
#include "app/display/DisplayOptionRow.h"

#include "core/LocalizationManager.h"
#include "kit/AccessibleRole.h"
#include "kit/FocusRing.h"
#include "kit/Motion.h"
#include "kit/Painting.h"
#include "kit/Palette.h"
#include "kit/SymbolIcon.h"

#include <QPainter>

#include <cmath>

namespace muralis {

namespace {

// These opacities apply to the accent or label colour: the selected fill, the hover fill at full
// hover, and the selected rim.
constexpr qreal kSelectedFillOpacity = 0.1;
constexpr qreal kHoverFillOpacity = 0.05;
constexpr qreal kSelectedRimOpacity = 0.3;
constexpr qreal kMarkLineWidth = 2;
constexpr qreal kLineHeight = 1.2; // of a line of text, in font sizes

// Rounds to whole pixels: size 14 gives 16.8, which becomes 17; size 11 gives 13.2, which becomes
// 13.
qreal lineHeight(qreal fontSize)
{
    return std::round(fontSize * kLineHeight);
}

} // namespace

DisplayOptionRow::DisplayOptionRow(const DisplayTarget& target, bool isSelected, QWidget* parent)
    : QAbstractButton(parent)
    , m_target(target)
    , m_selected(isSelected)
{
    // Rows get the name displayRow_all, or displayRow_ followed by the display's id.
    setObjectName(target.isAll() ? QStringLiteral("displayRow_all")
                                 : QStringLiteral("displayRow_%1").arg(target.display().id));
    setText(title());
    setCursor(Qt::PointingHandCursor);
    // One choice of several: a screen reader hears a radio button, the arrow keys go
    // from one to the next (and choose it).
    setFocusPolicy(Qt::TabFocus);
    setCheckable(true);
    // Exclusivity applies among sibling buttons that share the row's parent.
    setAutoExclusive(true);
    setChecked(isSelected);
    AccessibleRole::setButton(this, QAccessible::RadioButton);
    // The accessible name joins the title and the translated subtitle, for example the display's
    // name, a comma, then the text of "main_display".
    setAccessibleName(title() + QStringLiteral(", ") + L(subtitleKey()));
    FocusRing::setShape(this, {}, CornerRadius);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString DisplayOptionRow::title() const
{
    return m_target.isAll() ? L(QStringLiteral("all_displays")) : m_target.display().name;
}

QString DisplayOptionRow::subtitleKey() const
{
    if (m_target.isAll())
        return QStringLiteral("set_all_displays");
    return m_target.display().isMain ? QStringLiteral("main_display") : QStringLiteral("secondary_display");
}

QString DisplayOptionRow::symbol() const
{
    return !m_target.isAll() && m_target.display().isMain ? QStringLiteral("display") : QStringLiteral("display.2");
}

// Returns early when unchanged, so the repeated calls from a selection sweep cost no repaint. The
// checked state follows m_selected.
void DisplayOptionRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    setChecked(selected);
    update();
}

// Height: the text block is 17 + 2 + 13 = 32, taller than the 16-pixel mark, so 32 + 20 = 52.
// Width: 24 + 16 + 12 + 20 + 12 = 84, plus the wider of the title and the translated subtitle.
QSize DisplayOptionRow::sizeHint() const
{
    const QFontMetrics title(Palette::font(TitleSize, QFont::Medium));
    const QFontMetrics subtitle(Palette::font(SubtitleSize));
    const int textHeight = int(lineHeight(TitleSize) + TextSpacing + lineHeight(SubtitleSize));
    const int height = std::max(int(MarkSize), textHeight) + 2 * PaddingY;
    const int width = 2 * PaddingX + int(MarkSize) + Spacing + IconWidth + Spacing
        + std::max(title.horizontalAdvance(this->title()), subtitle.horizontalAdvance(L(subtitleKey())));
    return {width, height};
}

void DisplayOptionRow::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void DisplayOptionRow::leaveEvent(QEvent* event)
{
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

// Skips unchanged states, so repeated enter or leave events don't restart the animation. Each step
// stores the value it receives in m_hover and repaints.
void DisplayOptionRow::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    Motion::animate(this, m_animation, m_hover, hovered ? 1.0 : 0.0, HoverMs, Motion::easeInOut(), [this](double v) {
        m_hover = v;
        update();
    });
}

void DisplayOptionRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel rim on whole pixels, inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = Painting::roundedRect(box, CornerRadius);
    if (m_selected) {
        painter.fillPath(shape, Palette::withOpacity(Palette::accent(), kSelectedFillOpacity));
        painter.setPen(QPen(Palette::withOpacity(Palette::accent(), kSelectedRimOpacity), 1.0));
        painter.drawPath(shape);
    } else if (m_hover > 0) {
        painter.fillPath(shape, Palette::withOpacity(Palette::primaryLabel(), kHoverFillOpacity * m_hover));
    }

    const qreal midY = box.center().y();
    qreal x = PaddingX;
    // The selection mark: an accent ring, with a dot when selected.
    const QRectF mark(x + kMarkLineWidth / 2, midY - MarkSize / 2 + kMarkLineWidth / 2, MarkSize - kMarkLineWidth,
                      MarkSize - kMarkLineWidth);
    // The ring's rect is shrunk by the pen width, so the outer edge of the 2-pixel stroke fits the
    // 16-pixel mark exactly.
    painter.setPen(QPen(Palette::accent(), kMarkLineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(mark);
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::accent());
        // The dot is 8 across, centred in the mark.
        painter.drawEllipse(QPointF(x + MarkSize / 2, midY), MarkDotSize / 2, MarkDotSize / 2);
    }
    x += MarkSize + Spacing;

    // The 20-pixel icon box is centred on the row's middle, and the symbol is drawn at size 16.
    SymbolIcon::paint(painter, QRectF(x, midY - IconWidth / 2.0, IconWidth, IconWidth), symbol(), IconSize,
                      m_selected ? Palette::accent() : Palette::primaryLabel());
    x += IconWidth + Spacing;

    const QFont titleFont = Palette::font(TitleSize, QFont::Medium);
    const QFont subtitleFont = Palette::font(SubtitleSize);
    const qreal titleHeight = lineHeight(TitleSize);
    const qreal subtitleHeight = lineHeight(SubtitleSize);
    // The two text lines are centred as a block: top = midY - (17 + 2 + 13) / 2 = midY - 16.
    const qreal top = midY - (titleHeight + TextSpacing + subtitleHeight) / 2;
    // The text runs to the right padding. The title is elided with an ellipsis when it is too
    // long; the subtitle is not elided.
    const qreal textWidth = box.right() - PaddingX - x;
    painter.setFont(titleFont);
    painter.setPen(Palette::primaryLabel());
    painter.drawText(QRectF(x, top, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(titleFont).elidedText(title(), Qt::ElideRight, int(textWidth)));
    painter.setFont(subtitleFont);
    painter.setPen(Palette::secondaryLabel());
    painter.drawText(QRectF(x, top + titleHeight + TextSpacing, textWidth, subtitleHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, L(subtitleKey()));
}

} // namespace muralis
