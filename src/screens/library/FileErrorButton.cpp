/*
 * Draws a QAbstractButton by hand: sizeHint and paintEvent measure the same content (symbol,
 * spacing, text), so the painted content is centred in exactly the space the hint asks for. Enter
 * and leave events keep m_hovered, and paintEvent picks the face shade from it and from isDown.
 */
#include "screens/library/FileErrorButton.h"

#include "kit/Painting.h"
#include "kit/Palette.h"
#include "kit/SymbolIcon.h"

#include <QPainter>

#include <cmath>

namespace muralis {

namespace {
constexpr qreal kSymbolSize = 14;
} // namespace

FileErrorButton::FileErrorButton(const QString& symbol, const QString& title, const QColor& face, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_face(face)
{
    setText(title);
    setFont(Palette::font(TextSize, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    // With NoFocus the button is not reached by Tab and takes no focus on click.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize FileErrorButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Example: text 60 px wide gives 14 + 8 + 60 + 2 × 20 = 122 px; the height is the taller of
    // symbol and font line plus 2 × 12.
    const qreal width = kSymbolSize + Spacing + metrics.horizontalAdvance(text()) + 2 * PaddingX;
    const qreal height = std::max<qreal>(kSymbolSize, metrics.height()) + 2 * PaddingY;
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void FileErrorButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void FileErrorButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void FileErrorButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Pressed wins over hovered: darker(115) while down, else lighter(110) under the pointer, else
    // the face as given.
    QColor face = m_face;
    if (isDown())
        face = face.darker(115);
    else if (m_hovered)
        face = face.lighter(110);
    painter.fillPath(Painting::roundedRect(QRectF(rect()), CornerRadius), face);

    const QFontMetricsF metrics(font());
    const qreal content = kSymbolSize + Spacing + metrics.horizontalAdvance(text());
    // The same content width as in sizeHint, centred, so any extra width the layout gives is split
    // evenly on both sides.
    const qreal left = (width() - content) / 2.0;
    SymbolIcon::paint(painter, QRectF(left, (height() - kSymbolSize) / 2.0, kSymbolSize, kSymbolSize), m_symbol,
                      kSymbolSize, Qt::white);
    painter.setFont(font());
    painter.setPen(Qt::white);
    // The text box starts just after the symbol; its full-widget width leaves room enough that the
    // left-aligned text is not cut.
    painter.drawText(QRectF(left + kSymbolSize + Spacing, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
}

} // namespace muralis
