#include "app/components/VisualEffectView.h"

#include <QPainter>

namespace muralis {

VisualEffectView::VisualEffectView(Material material, BlendingMode blendingMode, QWidget* parent)
    : QWidget(parent)
    , m_material(material)
    , m_blendingMode(blendingMode)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void VisualEffectView::setMaterial(Material material)
{
    m_material = material;
    update();
}

void VisualEffectView::setBlendingMode(BlendingMode mode)
{
    m_blendingMode = mode;
    update();
}

void VisualEffectView::paintEvent(QPaintEvent*)
{
    // The window compositor gives no blur of what lies behind a window here, so
    // both blending modes draw the frosted veil over what is underneath.
    QPainter painter(this);
    painter.fillRect(rect(), materialColor(m_material));
}

} // namespace muralis
