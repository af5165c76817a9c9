/*
 * A push button with metrics from its Size: height 36 or 28, text 15 or 13, padding 18 or 12. Its
 * colours come from its Style. sizeHint adds the text width, the padding and, when a symbol is
 * set, a symbol slot of text size plus spacing. paintEvent centres that same symbol-and-text group
 * in the box. Pressing darkens the fill, and a disabled button draws at half opacity.
 */
#include "app/components/SystemButton.h"

#include "app/components/Painting.h"
#include "app/components/Palette.h"
#include "app/components/SymbolIcon.h"

#include <QPainter>

#include <cmath>

namespace muralis {

SystemButton::SystemButton(const QString& title, const QString& symbol, Style style, Size size,
                           std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_style(style)
    , m_size(size)
{
    setText(title);
    setFont(Palette::font(textSize(), QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    // With an empty action no connection is made, so clicks only emit the usual button signals.
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

int SystemButton::controlHeight() const
{
    return m_size == Size::large ? 36 : 28;
}

qreal SystemButton::textSize() const
{
    return m_size == Size::large ? 15 : 13;
}

int SystemButton::paddingX() const
{
    return m_size == Size::large ? 18 : 12;
}

QSize SystemButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Example: a regular button with text 50 px wide is 50 + 24 = 74 wide. With a symbol it is 74
    // + 13 + 6 = 93 wide, and 28 high.
    qreal width = metrics.horizontalAdvance(text()) + 2 * paddingX();
    if (!m_symbol.isEmpty())
        width += textSize() + SymbolSpacing;
    return QSize(int(std::ceil(width)), controlHeight());
}

void SystemButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    // The box is inset half a pixel so the 1 px rim of the bordered style stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = Painting::roundedRect(box, CornerRadius);
    QColor fill;
    QColor textColor;
    if (m_style == Style::prominent) {
        fill = Palette::accent();
        textColor = Qt::white;
    } else {
        fill = QColor(255, 255, 255, 220);
        textColor = Palette::primaryLabel();
    }
    if (isDown())
        fill = fill.darker(115);
    painter.fillPath(shape, fill);
    if (m_style == Style::bordered) {
        painter.setPen(QPen(Palette::withOpacity(Palette::secondaryLabel(), 0.35), 1.0));
        painter.drawPath(shape);
    }

    const QFontMetricsF metrics(font());
    const qreal symbolWidth = m_symbol.isEmpty() ? 0 : textSize() + SymbolSpacing;
    const qreal contentWidth = symbolWidth + metrics.horizontalAdvance(text());
    // x starts at the left edge of the centred group of symbol and text.
    qreal x = box.center().x() - contentWidth / 2.0;
    if (!m_symbol.isEmpty()) {
        // The symbol slot spans the box height, so SymbolIcon::paint centres the symbol
        // vertically, in line with the text.
        SymbolIcon::paint(painter, QRectF(x, box.top(), textSize(), box.height()), m_symbol, textSize(), textColor);
        x += symbolWidth;
    }
    painter.setFont(font());
    painter.setPen(textColor);
    painter.drawText(QRectF(x, box.top(), contentWidth - symbolWidth + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
}

} // namespace muralis
