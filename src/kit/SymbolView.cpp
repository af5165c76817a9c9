/*
 * Holds a symbol's name, size, colour and scale and repaints on each change. Painting goes through
 * SymbolIcon, which renders for the painter's scale.
 */
#include "kit/SymbolView.h"

#include "kit/SymbolIcon.h"

#include <QPainter>

namespace muralis {

SymbolView::SymbolView(const QString& name, qreal pixelSize, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_name(name)
    , m_pixelSize(pixelSize)
    , m_color(color)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Fixed once from the pixel size: a later scale never resizes the view, so a symbol scaled
    // above 1 can be cut off.
    setFixedSize(sizeHint());
}

void SymbolView::setSymbol(const QString& name)
{
    m_name = name;
    update();
}

void SymbolView::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void SymbolView::setScale(qreal scale)
{
    if (qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    update();
}

QSize SymbolView::sizeHint() const
{
    // Rounded up: a 13.5 px symbol gets a 14 × 14 square.
    const int side = qCeil(m_pixelSize);
    return {side, side};
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!qFuzzyCompare(m_scale, 1.0)) {
        const QPointF centre = QRectF(rect()).center();
        painter.translate(centre);
        painter.scale(m_scale, m_scale);
        painter.translate(-centre);
    }
    SymbolIcon::paint(painter, QRectF(rect()), m_name, m_pixelSize, m_color);
}

} // namespace muralis
