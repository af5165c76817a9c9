/*
 * Paints the small buttons of the settings rows and measures their size. The title, the optional
 * symbol, the style and the font decide both the size hint and the painting, so each setter asks
 * for a new layout, a repaint, or both. Painting fills or outlines a rounded box by style, mixing
 * in hover() from HoverButton and the pressed state. It then draws the symbol and the title
 * centred together as one block.
 */
#include "screens/settings/SettingsButton.h"

#include "app/components/Motion.h"
#include "app/components/Painting.h"
#include "app/components/Palette.h"
#include "app/components/SymbolIcon.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace muralis {

namespace {
// Passed with Motion::easeInOut() to HoverButton as the timing of its hover value.
constexpr int kHoverMs = 150;
// Plain buttons use this on every side instead of PaddingX/PaddingY: a 12 symbol with no title
// gives 16 by 16.
constexpr qreal kPlainPadding = 2;
} // namespace

SettingsButton::SettingsButton(const QString& title, Style style, std::function<void()> action, QWidget* parent,
                               qreal textSize)
    : HoverButton(title, Palette::font(textSize, QFont::Medium), {kHoverMs, Motion::easeInOut()}, std::move(action),
                  parent)
    , m_style(style)
{
    // Tab reaches the button, but a mouse click does not give it focus.
    setFocusPolicy(Qt::TabFocus);
}

void SettingsButton::setSymbol(const QString& name, qreal size, const QColor& color)
{
    m_symbol = name;
    m_symbolSize = size;
    m_symbolColor = color;
    // sizeHint depends on the symbol and its size, so the layout must ask again.
    updateGeometry();
    update();
}

void SettingsButton::setLabelColor(const QColor& color)
{
    m_labelColor = color;
    update();
}

QColor SettingsButton::labelColor() const
{
    if (m_labelColor.isValid())
        return m_labelColor;
    // An explicit colour wins; otherwise prominent buttons get white on the accent fill and the
    // others get the primary label colour.
    return m_style == Style::prominent ? QColor(Qt::white) : Palette::primaryLabel();
}

void SettingsButton::setTitle(const QString& title)
{
    setText(title);
    updateGeometry();
    update();
}

QSize SettingsButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    qreal width = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    qreal height = text().isEmpty() ? 0 : metrics.height();
    // Example: a bordered button with a title 60 wide and 16 high and a 12 symbol gives width
    // 60+12+6+24 = 102 and height max(16, 12)+12 = 28.
    if (!m_symbol.isEmpty()) {
        width += m_symbolSize + (text().isEmpty() ? 0 : SymbolSpacing);
        height = std::max(height, m_symbolSize);
    }
    const qreal padX = m_style == Style::plain ? kPlainPadding : PaddingX;
    const qreal padY = m_style == Style::plain ? kPlainPadding : PaddingY;
    return {int(std::ceil(width + 2 * padX)), int(std::ceil(height + 2 * padY))};
}

void SettingsButton::changeEvent(QEvent* event)
{
    // sizeHint measures with font(), so a new font changes the size.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    HoverButton::changeEvent(event);
}

void SettingsButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so the whole button fades when disabled.
    if (!isEnabled())
        painter.setOpacity(0.45);
    // Half a pixel in, so a 1-wide pen lies on pixel centres inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = Painting::roundedRect(box, CornerRadius);
    const double pressed = isDown() ? 1.0 : 0.0;
    switch (m_style) {
    case Style::prominent:
        // Hover adds up to 0.35 and pressing adds 0.4, so a hovered, pressed button mixes 0.75
        // toward the darker blue.
        painter.fillPath(shape, Palette::mix(Palette::accent(), QColor(0, 0x5A, 0xD0), 0.35 * hover() + 0.4 * pressed));
        break;
    case Style::bordered:
        // Fill opacity runs from 0.1 at rest to 0.28 when hovered and pressed.
        painter.fillPath(shape, Palette::withOpacity(Palette::secondaryLabel(), 0.1 + 0.08 * hover() + 0.1 * pressed));
        painter.setPen(QPen(Palette::withOpacity(Palette::secondaryLabel(), 0.3), 1));
        painter.drawPath(shape);
        break;
    case Style::plain:
        // Plain buttons have no fill, so focus is shown only by this ring; pressing dims
        // everything after it by 30%.
        if (hasFocus()) {
            painter.setPen(QPen(Palette::withOpacity(Palette::accent(), 0.5), 1.5));
            painter.drawPath(shape);
        }
        painter.setOpacity(painter.opacity() * (1.0 - 0.3 * pressed));
        break;
    }

    const QColor label = labelColor();
    const QFontMetricsF metrics(font());
    const qreal textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    const qreal symbolWidth = m_symbol.isEmpty() ? 0 : m_symbolSize;
    const qreal gap = (!m_symbol.isEmpty() && !text().isEmpty()) ? SymbolSpacing : 0;
    // Left edge of the symbol-plus-title block, so the pair is centred together.
    qreal x = box.center().x() - (textWidth + symbolWidth + gap) / 2.0;
    if (!m_symbol.isEmpty()) {
        const QRectF symbolRect(x, box.center().y() - m_symbolSize / 2.0, m_symbolSize, m_symbolSize);
        const QColor color = m_symbolColor.isValid() ? m_symbolColor : label;
        const qreal opacity = painter.opacity();
        // A plain symbol rests at 80% and reaches full strength under hover; the saved opacity is
        // restored so the title is unaffected.
        if (m_style == Style::plain)
            painter.setOpacity(opacity * (0.8 + 0.2 * hover()));
        SymbolIcon::paint(painter, symbolRect, m_symbol, m_symbolSize, color);
        painter.setOpacity(opacity);
        x += symbolWidth + gap;
    }
    if (!text().isEmpty()) {
        painter.setFont(font());
        painter.setPen(label);
        painter.drawText(QRectF(x, box.top(), textWidth + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
}

} // namespace muralis
