/*
 * Spins an indeterminate progress indicator by redrawing twelve spokes of graded opacity around
 * the widget's centre. A looping QVariantAnimation counts from 0 to SpokeCount once per second;
 * its handler folds that count into a phase and repaints only when the phase changes, and
 * paintEvent makes the spoke at that phase darkest. The animation runs only while the widget shows
 * and motion is enabled; otherwise the spokes stay still at phase 0. setScale fixes the widget's
 * size to the scaled square.
 */
#include "kit/ActivitySpinner.h"

#include "kit/Motion.h"
#include "kit/Palette.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace muralis {

namespace {
constexpr int SpokeCount = 12;
constexpr int TurnMs = 1000;
} // namespace

ActivitySpinner::ActivitySpinner(QWidget* parent) : QWidget(parent), m_color(Palette::secondaryLabel())
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_spin = new QVariantAnimation(this);
    m_spin->setStartValue(0);
    m_spin->setEndValue(SpokeCount);
    m_spin->setDuration(TurnMs);
    // A loop count of -1 repeats forever; the value runs 0..12 per turn, so the phase steps twelve
    // times a second, and the modulo folds the end value 12 back onto spoke 0.
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const int phase = value.toInt() % SpokeCount;
        if (phase != m_phase) {
            m_phase = phase;
            update();
        }
    });
}

void ActivitySpinner::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void ActivitySpinner::setScale(qreal scale)
{
    m_scale = scale;
    updateGeometry();
    // The size policy is Fixed, so the size is pinned as well: scale 0.35 gives ceil(11.2) = 12, a
    // 12 x 12 widget.
    setFixedSize(sizeHint());
    update();
}

QSize ActivitySpinner::sizeHint() const
{
    const int side = qCeil(BaseSize * m_scale);
    return {side, side};
}

void ActivitySpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    // For a 32 pixel side: outer radius 14.72, inner radius about 7.65, pen 2.72 wide; very small
    // spinners keep a pen of at least 1.5.
    const qreal outer = side / 2.0 * 0.92;
    const qreal inner = outer * 0.52;
    const qreal thickness = std::max<qreal>(1.5, side * 0.085);
    for (int i = 0; i < SpokeCount; ++i) {
        // The spoke at the phase is darkest; those behind it fade out.
        const int age = (m_phase - i + SpokeCount) % SpokeCount;
        // Age 0 gives full opacity, age 11 gives 0.25, in even steps between.
        const double opacity = 1.0 - 0.75 * (double(age) / (SpokeCount - 1));
        QPen pen(Palette::withOpacity(m_color, opacity), thickness, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        // The quarter-turn offset puts spoke 0 straight up; with y pointing down, rising i goes
        // clockwise.
        const double angle = (2.0 * M_PI * i / SpokeCount) - M_PI / 2.0;
        painter.drawLine(QPointF(std::cos(angle) * inner, std::sin(angle) * inner),
                         QPointF(std::cos(angle) * outer, std::sin(angle) * outer));
    }
}

void ActivitySpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (Motion::isEnabled())
        m_spin->start();
}

void ActivitySpinner::hideEvent(QHideEvent* event)
{
    m_spin->stop();
    QWidget::hideEvent(event);
}

} // namespace muralis
