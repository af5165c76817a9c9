/*
 * A fixed-size spinner widget. A looping animation runs from 0 to 8 every 800 ms. Each change of
 * the whole step is stored in m_step and triggers a repaint. paintEvent draws eight bars rotated
 * 45° apart, with opacity falling by how many steps each bar lags behind m_step. The animation
 * runs only between show and hide events.
 */
#include "app/components/SpinnerView.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace muralis {

namespace {
constexpr int kBarCount = 8;
constexpr int kTurnDurationMs = 800;
constexpr qreal kLowestBarOpacity = 0.15;
} // namespace

SpinnerView::SpinnerView(const QColor& tint, qreal scale, QWidget* parent)
    : QWidget(parent), m_tint(tint), m_scale(scale), m_rotation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The size is fixed from sizeHint once, so it depends only on the scale given here.
    setFixedSize(sizeHint());
    m_rotation->setStartValue(0);
    m_rotation->setEndValue(kBarCount);
    m_rotation->setDuration(kTurnDurationMs);
    // A loop count of -1 makes the animation repeat until it is stopped.
    m_rotation->setLoopCount(-1);
    connect(m_rotation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // The modulo folds the end value 8 back to step 0, so the frame that ends one loop matches
        // the one that starts the next.
        const int step = value.toInt() % kBarCount;
        // Only a change of the whole step triggers a repaint, not every animation tick.
        if (step != m_step) {
            m_step = step;
            update();
        }
    });
}

void SpinnerView::setTint(const QColor& tint)
{
    if (tint == m_tint)
        return;
    m_tint = tint;
    update();
}

QSize SpinnerView::sizeHint() const
{
    // A scaled-down spinner keeps the room of a regular one; a larger one needs more.
    const int side = int(std::ceil(kRegularSize * std::max<qreal>(1.0, m_scale)));
    // Example: scale 0.5 gives a side of 32, and scale 1.4 gives ceil(44.8) = 45.
    return {side, side};
}

void SpinnerView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The bars span 75% of the scaled size. At scale 1 the diameter is 24, the outer radius 12,
    // the inner radius 5.4 and the bar width 2.64.
    const qreal diameter = kRegularSize * m_scale * 0.75;
    const qreal outer = diameter / 2, inner = outer * 0.45, barWidth = diameter * 0.11;
    p.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < kBarCount; ++i) {
        // The bar at the current step is the brightest; those behind it fade out.
        const int age = (m_step - i + kBarCount) % kBarCount;
        QColor color = m_tint;
        // Opacity falls linearly with age: age 0 gets 1.0 and age 7 gets 0.15.
        color.setAlphaF(1.0 - (1.0 - kLowestBarOpacity) * age / (kBarCount - 1));
        p.save();
        p.rotate(360.0 * i / kBarCount);
        p.setPen(QPen(color, barWidth, Qt::SolidLine, Qt::RoundCap));
        // The outer end is pulled in by half the bar width, so the round cap ends at the outer
        // radius.
        p.drawLine(QPointF(0, -inner), QPointF(0, -outer + barWidth / 2));
        p.restore();
    }
}

void SpinnerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Starting on show and stopping on hide means a hidden spinner does not keep repainting.
    m_rotation->start();
}

void SpinnerView::hideEvent(QHideEvent* event)
{
    m_rotation->stop();
    QWidget::hideEvent(event);
}

} // namespace muralis
