/*
 * A square widget that draws one named symbol through SymbolIcon::paint in its colour. The name
 * and colour can change later and each change repaints. The size is fixed at construction, from
 * the pixel size rounded up.
 */
#include "app/components/SymbolView.h"

#include "app/components/SymbolIcon.h"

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

QSize SymbolView::sizeHint() const
{
    const int side = qCeil(m_pixelSize);
    return {side, side};
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    SymbolIcon::paint(painter, QRectF(rect()), m_name, m_pixelSize, m_color);
}

} // namespace muralis
