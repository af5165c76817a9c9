/*
 * Draws a round cross button on top of HoverButton. The Look sets the circle's size, fill, rim,
 * shadows and hover motion, and the widget is fixed to the circle plus a margin wide enough for
 * the hover growth and every shadow. On each paint the base class's hover value drives the scale,
 * the rotation and, optionally, the fill's opacity. Presses count only inside the circle.
 */
#include "kit/CloseButton.h"

#include "core/LocalizationManager.h"
#include "kit/FocusRing.h"
#include "kit/Painting.h"
#include "kit/Palette.h"
#include "kit/SymbolIcon.h"

#include <QPainter>

#include <cmath>

namespace muralis {

CloseButton::CloseButton(const Look& look, std::function<void()> action, QWidget* parent)
    : HoverButton(QString(), Palette::font(look.symbolSize), {look.hoverMs, look.hoverCurve}, std::move(action), parent)
    , m_look(look)
{
    setObjectName(QStringLiteral("closeButton"));
    setAttribute(Qt::WA_TranslucentBackground);
    // sizeHint() already reads m_look, which the initialiser list has set, so the widget never
    // gets smaller than the circle plus its margin.
    setFixedSize(sizeHint());
    setAccessibleName(L(QStringLiteral("close")));
    const int m = margin();
    // With a negative radius, FocusRing::paint rounds by half the shorter side; the insets leave
    // exactly the circle's square, so the ring is a circle.
    FocusRing::setShape(this, QMarginsF(m, m, m, m), -1);
}

int CloseButton::margin() const
{
    // Room for the hover growth and the shadow.
    const qreal growth = m_look.size * (m_look.hoverScale - 1.0) / 2.0;
    qreal room = growth;
    for (const Shadow& shadow : m_look.shadows)
        room = std::max(room, Painting::shadowMargin(shadow.radius, {0, shadow.offsetY}));
    return int(std::ceil(room));
}

QSize CloseButton::sizeHint() const
{
    const int side = m_look.size + 2 * margin();
    return {side, side};
}

bool CloseButton::hitButton(const QPoint& pos) const
{
    // The circle is the button.
    const QPointF centre = QRectF(rect()).center();
    const qreal dx = pos.x() - centre.x();
    const qreal dy = pos.y() - centre.y();
    // The widget is square, so without this a press in its corners would count; with size 24, a
    // point 13 px from the centre does not.
    return std::hypot(dx, dy) <= m_look.size / 2.0;
}

void CloseButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double h = hover();
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    // The scale moves linearly with hover: at h 0.5 with hoverScale 1.2 it is 1.1, and at h 0 it
    // is exactly 1.
    const qreal scale = 1.0 + (m_look.hoverScale - 1.0) * h;
    painter.scale(scale, scale);
    painter.rotate(m_look.hoverRotation * h);
    const qreal r = m_look.size / 2.0;
    const QRectF circle(-r, -r, 2 * r, 2 * r);

    for (const Shadow& shadow : m_look.shadows)
        Painting::paintShadow(painter, circle, r, shadow.color, shadow.radius, {0, shadow.offsetY});
    if (m_look.fill.alpha() > 0) {
        // When the fill shows only while hovered, it fades in with the hover value, and at h 0
        // nothing is drawn.
        const double opacity = m_look.fillOnlyWhileHovered ? h : 1.0;
        if (opacity > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Palette::withOpacity(m_look.fill, opacity));
            painter.drawEllipse(circle);
        }
    }
    if (m_look.rim.alpha() > 0) {
        // The pen is centred on the path, so insetting by half its width keeps the whole stroke
        // inside the circle.
        const qreal inset = m_look.rimWidth / 2.0;
        QLinearGradient rim(circle.topLeft(), circle.bottomRight());
        rim.setColorAt(0.0, m_look.rim);
        rim.setColorAt(1.0, m_look.rimEnd.isValid() ? m_look.rimEnd : m_look.rim);
        painter.setPen(QPen(QBrush(rim), m_look.rimWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
    }
    // The opacity is set only after the fill and rim, so a press dims just the cross.
    if (isDown())
        painter.setOpacity(m_look.pressedSymbolOpacity);
    SymbolIcon::paint(painter, circle, QStringLiteral("xmark"), m_look.symbolSize, m_look.symbolColor);
}

} // namespace muralis
