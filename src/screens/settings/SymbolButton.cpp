/*
 * Draws a borderless symbol button on top of HoverButton. HoverButton receives the action and
 * provides the hover value read by hover(). This class adds the symbol, its square size, a focus
 * outline and an opacity that follows hover and press.
 */
#include "screens/settings/SymbolButton.h"

#include "kit/Motion.h"
#include "kit/Painting.h"
#include "kit/Palette.h"
#include "kit/SymbolIcon.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace muralis {

namespace {
constexpr int kHoverMs = 150;
constexpr qreal kFocusRadius = 4;
} // namespace

SymbolButton::SymbolButton(const QString& symbol, qreal size, const QColor& color, std::function<void()> action,
                           QWidget* parent)
    : HoverButton(QString(), Palette::font(size), {kHoverMs, Motion::easeInOut()}, std::move(action), parent)
    , m_symbol(symbol)
    , m_size(size)
    , m_color(color)
{
    setFocusPolicy(Qt::TabFocus);
}

void SymbolButton::setSymbol(const QString& name, const QColor& color)
{
    m_symbol = name;
    m_color = color;
    update();
}

bool SymbolButton::event(QEvent* event)
{
    // The accessible name follows the tooltip, so calling setToolTip alone also names the button
    // for screen readers.
    if (event->type() == QEvent::ToolTipChange)
        setAccessibleName(toolTip());
    return HoverButton::event(event);
}

QSize SymbolButton::sizeHint() const
{
    // Example: a 14-point symbol with Padding 2 gives ceil(18) = 18, an 18 by 18 square.
    const int side = int(std::ceil(m_size + 2 * Padding));
    return {side, side};
}

void SymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With keyboard focus, a half-transparent accent outline is drawn just inside the edge.
    if (hasFocus()) {
        painter.setPen(QPen(Palette::withOpacity(Palette::accent(), 0.5), 1.5));
        painter.drawPath(Painting::roundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), kFocusRadius));
    }
    // Opacity is 0.4 when disabled and 0.6 while pressed. Otherwise it rises from 0.8 to 1.0 as
    // hover goes from 0 to 1.
    painter.setOpacity(!isEnabled() ? 0.4 : (isDown() ? 0.6 : 0.8 + 0.2 * hover()));
    // Centres the symbol's square in whatever size the layout gives the button.
    const QRectF box(QPointF((width() - m_size) / 2.0, (height() - m_size) / 2.0), QSizeF(m_size, m_size));
    SymbolIcon::paint(painter, box, m_symbol, m_size, m_color);
}

} // namespace muralis
